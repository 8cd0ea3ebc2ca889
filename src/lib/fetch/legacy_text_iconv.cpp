#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "legacy_text.h"
#include "utf8.h"

namespace tallywise {
namespace {

class Converter {
 public:
  explicit Converter(std::string_view from) : cd_(iconv_open("UTF-8", std::string(from).c_str())) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::string decodeWithIconv(const Encoding& encoding, std::string_view bytes) {
  const Converter converter(encoding.iconvName);
  if (!converter.ok()) return decodeUtf8Lossy(std::string(bytes));
  std::string out;
  out.reserve(bytes.size());
  char buffer[16 * 1024];
  // iconv's input is not const in its signature but is only read.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  for (;;) {
    char* next = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t converted = iconv(converter.get(), &in, &inLeft, &next, &room);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (converted != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno != EILSEQ || inLeft == 0) {  // EINVAL: a sequence cut off by the end
      out += kReplacementUtf8;
      break;
    }
    const auto byte = static_cast<unsigned char>(*in);
    if (encoding.c1Fallback && byte >= 0x80 && byte <= 0x9F) {
      out += '\xC2';
      out += static_cast<char>(byte);
      ++in;
      --inLeft;
    } else {
      out += kReplacementUtf8;
      const std::size_t skipped = std::min<std::size_t>(static_cast<std::size_t>(encoding.errorBytes), inLeft);
      in += skipped;
      inLeft -= skipped;
    }
  }
  // Stateful encodings (ISO-2022-JP, or CP1255's pending base letters) may still hold output.
  char* next = buffer;
  std::size_t room = sizeof buffer;
  iconv(converter.get(), nullptr, nullptr, &next, &room);
  out.append(buffer, static_cast<std::size_t>(next - buffer));
  return out;
}

}  // namespace tallywise
