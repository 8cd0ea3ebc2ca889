// The Encoding Standard's decode of fetched bodies: labels, the Content-Type charset, byte-order
// marks, and legacy bytes through iconv.
#include "response_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace tallywise {
namespace {

using namespace std::string_literals;

#define R "\xEF\xBF\xBD"  // U+FFFD

TEST(CharsetParameter, ParsesTheMediaTypeAsTheMimeSniffingStandardDoes) {
  const struct {
    const char* contentType;
    std::optional<std::string> charset;
  } cases[] = {
      {"text/html; charset=iso-8859-1", "iso-8859-1"},
      {"application/json;charset=UTF-8", "UTF-8"},
      {"  text/plain ; CHARSET=latin1  ", "latin1"},
      {R"(text/plain; charset="utf-16le")", "utf-16le"},
      {R"(text/plain; charset="a\"b"; x=1)", "a\"b"},
      {"text/plain; charset=first; charset=second", "first"},
      {"text/plain;;foo;charset=koi8-r", "koi8-r"},
      {"text/plain; foo=\"x;y\"; charset=gbk", "gbk"},
      {"text/plain", std::nullopt},
      {"text/plain; charset=", std::nullopt},
      {"text/plain; charset=; charset=utf-8", "utf-8"},
      {"text", std::nullopt},
      {"/plain; charset=gbk", std::nullopt},
      {"text/; charset=gbk", std::nullopt},
      {"te xt/plain; charset=gbk", std::nullopt},
      {"text/plain; charset=gbk\x01", std::nullopt},
      {"text/plain; charset=\xC3\xA9", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(charsetParameter(c.contentType), c.charset) << c.contentType;
}

TEST(EncodingForLabel, FollowsTheStandardsLabelTable) {
  const struct {
    const char* label;
    const char* encoding;  // nullptr: no encoding
  } cases[] = {
      {"iso-8859-1", "windows-1252"}, {"latin1", "windows-1252"},   {"ascii", "windows-1252"},
      {" US-ASCII\t", "windows-1252"}, {"utf8", "UTF-8"},             {"unicode-1-1-utf-8", "UTF-8"},
      {"utf-16", "UTF-16LE"},          {"utf-16be", "UTF-16BE"},      {"iso-8859-9", "windows-1254"},
      {"tis-620", "windows-874"},      {"sjis", "Shift_JIS"},         {"gb2312", "GBK"},
      {"ks_c_5601-1987", "EUC-KR"},    {"iso-2022-kr", "replacement"}, {"x-mac-ukrainian", "x-mac-cyrillic"},
      {"logical", "ISO-8859-8-I"},     {"replacement", "replacement"},{"latin-1", nullptr},
      {"utf-8 ", "UTF-8"},             {"utf 8", nullptr},            {"", nullptr},
  };
  for (const auto& c : cases) {
    const Encoding* found = encodingForLabel(c.label);
    EXPECT_EQ(found == nullptr ? "(none)" : std::string(found->name), c.encoding == nullptr ? "(none)" : c.encoding)
        << '"' << c.label << '"';
  }
}

TEST(DecodeResponseText, SniffsTheMarkThenTheCharsetThenFallsBackToUtf8) {
  const struct {
    const char* name;
    std::string body;
    const char* contentType;
    std::string text;
  } cases[] = {
      {"UTF-8 mark removed", "\xEF\xBB\xBF{}", "application/json", "{}"},
      {"the mark wins over the charset", "\xEF\xBB\xBF\xC3\xA9", "text/plain; charset=iso-8859-1", "\xC3\xA9"},
      {"UTF-16LE mark", "\xFF\xFE{\0}\0"s, "", "{}"},
      {"UTF-16BE mark", "\xFE\xFF\0{\0}"s, "text/plain; charset=utf-8", "{}"},
      {"iso-8859-1 is windows-1252: 0x80 is the euro sign", "\x80", "text/plain; charset=iso-8859-1", "\xE2\x82\xAC"},
      {"a windows-1252 gap byte is its C1 control", "a\x81", "text/plain; charset=windows-1252", "a\xC2\x81"},
      {"UTF-16LE by label", "a\0\xAC\x20"s, "text/plain; charset=utf-16le", "a\xE2\x82\xAC"},
      {"UTF-16 unpaired surrogate", "\x00\xD8" "a\0"s, "text/plain; charset=utf-16le", R "a"},
      {"UTF-16 odd last byte", "a\0b"s, "text/plain; charset=utf-16le", "a" R},
      {"no charset: UTF-8 with replacement", "\xC3(", "application/json", R "("},
      {"unknown charset: UTF-8", "\xC3\xA9", "text/plain; charset=klingon", "\xC3\xA9"},
      {"no Content-Type", "\xC3\xA9", "", "\xC3\xA9"},
      {"Shift_JIS", "\x82\xA0", "text/plain; charset=shift_jis", "\xE3\x81\x82"},
      {"GBK", "\xC4\xE3", "text/plain; charset=gb2312", "\xE4\xBD\xA0"},
      {"KOI8-R", "\xC1", "text/plain; charset=koi8-r", "\xD0\xB0"},
      {"Shift_JIS lead byte cut off by the end", "a\x82", "text/plain; charset=shift_jis", "a" R},
      {"replacement: one U+FFFD for any input", "abc", "text/plain; charset=iso-2022-kr", R},
      {"replacement: nothing for nothing", "", "text/plain; charset=iso-2022-kr", ""},
      {"replacement by its own label", "{\"models\":[]}", "application/json; charset=replacement", R},
      {"x-user-defined", "a\x80", "text/plain; charset=x-user-defined", "a\xEF\x9E\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeResponseText(c.body, c.contentType), c.text) << c.name;
}

#undef R

}  // namespace
}  // namespace tallywise
