#include "response_text.h"

#include <algorithm>
#include <map>
#include <utility>

#include "legacy_text.h"
#include "utf8.h"

namespace tallywise {
namespace {

bool isHttpWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isTokenChar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Tab, space to tilde, and every byte from 0x80: what a quoted string may hold.
bool isQuotedStringText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
  });
}

std::string_view trimTrailingWhitespace(std::string_view text) {
  while (!text.empty() && isHttpWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A quoted string's value from `text` at `at` (its opening quote); leaves `at` past the
// closing quote or at the end.
std::string collectQuotedValue(std::string_view text, std::size_t& at) {
  std::string value;
  ++at;
  while (at < text.size()) {
    const char c = text[at++];
    if (c == '"') break;
    if (c != '\\') {
      value += c;
    } else if (at < text.size()) {
      value += text[at++];
    } else {
      value += '\\';
    }
  }
  return value;
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string decodeUserDefined(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    appendUtf8(out, byte < 0x80 ? char32_t{byte} : char32_t{0xF780} + (byte - 0x80));
  }
  return out;
}

}  // namespace

std::optional<std::string> charsetParameter(std::string_view contentType) {
  for (const char c : contentType) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return std::nullopt;
  }
  std::string_view text = contentType;
  while (!text.empty() && isHttpWhitespace(text.front())) text.remove_prefix(1);
  text = trimTrailingWhitespace(text);

  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || !isToken(text.substr(0, slash))) return std::nullopt;
  std::size_t at = text.find(';', slash + 1);
  if (!isToken(trimTrailingWhitespace(text.substr(slash + 1, at - slash - 1)))) return std::nullopt;

  std::map<std::string, std::string, std::less<>> parameters;
  while (at < text.size()) {
    ++at;  // the ';'
    while (at < text.size() && isHttpWhitespace(text[at])) ++at;
    const std::size_t nameEnd = std::min(text.find_first_of(";=", at), text.size());
    const std::string name = asciiLower(text.substr(at, nameEnd - at));
    at = nameEnd;
    if (at >= text.size()) break;
    if (text[at] == ';') continue;
    ++at;  // the '='
    if (at >= text.size()) break;
    std::string value;
    if (text[at] == '"') {
      value = collectQuotedValue(text, at);
      at = std::min(text.find(';', at), text.size());
    } else {
      const std::size_t valueEnd = std::min(text.find(';', at), text.size());
      value = trimTrailingWhitespace(text.substr(at, valueEnd - at));
      at = valueEnd;
      if (value.empty()) continue;
    }
    if (isToken(name) && isQuotedStringText(value)) parameters.try_emplace(name, std::move(value));
  }
  const auto charset = parameters.find("charset");
  if (charset == parameters.end()) return std::nullopt;
  return charset->second;
}

std::string decodeAs(const Encoding& encoding, std::string bytes) {
  switch (encoding.decoder) {
    case Decoder::utf8:
      return decodeUtf8Lossy(std::move(bytes));
    case Decoder::replacement:
      return bytes.empty() ? std::string() : std::string(kReplacementUtf8);
    case Decoder::userDefined:
      return decodeUserDefined(bytes);
    case Decoder::iconv:
      break;
  }
  return decodeWithIconv(encoding, bytes);
}

std::string decodeResponseText(std::string bytes, std::string_view contentType) {
  const std::string_view head(bytes.data(), std::min<std::size_t>(bytes.size(), 3));
  const auto bom = [&]() -> std::pair<const Encoding*, std::size_t> {
    if (head == "\xEF\xBB\xBF") return {&utf8Encoding(), 3};
    if (head.starts_with("\xFE\xFF")) return {&utf16beEncoding(), 2};
    if (head.starts_with("\xFF\xFE")) return {&utf16leEncoding(), 2};
    return {nullptr, 0};
  }();
  if (bom.first != nullptr) return decodeAs(*bom.first, std::move(bytes.erase(0, bom.second)));
  const Encoding* labelled = nullptr;
  if (const std::optional<std::string> charset = charsetParameter(contentType)) labelled = encodingForLabel(*charset);
  return decodeAs(labelled != nullptr ? *labelled : utf8Encoding(), std::move(bytes));
}

}  // namespace tallywise
