#include "encoding_labels.h"

#include <array>
#include <string>

namespace tallywise {
namespace {

constexpr Encoding kUtf8{"UTF-8", Decoder::utf8};
constexpr Encoding kUtf16le{"UTF-16LE", Decoder::iconv, "UTF-16LE", 2};
constexpr Encoding kUtf16be{"UTF-16BE", Decoder::iconv, "UTF-16BE", 2};

constexpr Encoding singleByte(std::string_view name, std::string_view iconvName, bool c1Fallback = false) {
  return Encoding{name, Decoder::iconv, iconvName, 1, c1Fallback};
}

struct Labelled {
  Encoding encoding;
  std::string_view labels;  // separated by single spaces
};

// The Standard's table of encodings and their labels, in its order.
constexpr std::array kEncodings = {
    Labelled{kUtf8, "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    Labelled{singleByte("IBM866", "IBM866"), "866 cp866 csibm866 ibm866"},
    Labelled{singleByte("ISO-8859-2", "ISO-8859-2"),
             "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    Labelled{singleByte("ISO-8859-3", "ISO-8859-3"),
             "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    Labelled{singleByte("ISO-8859-4", "ISO-8859-4"),
             "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    Labelled{singleByte("ISO-8859-5", "ISO-8859-5"),
             "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    Labelled{singleByte("ISO-8859-6", "ISO-8859-6"),
             "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
             "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    Labelled{singleByte("ISO-8859-7", "ISO-8859-7"),
             "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
             "iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    Labelled{singleByte("ISO-8859-8", "ISO-8859-8"),
             "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
             "iso_8859-8 iso_8859-8:1988 visual"},
    // Logical order is a matter of display; the bytes convert as ISO-8859-8.
    Labelled{singleByte("ISO-8859-8-I", "ISO-8859-8"), "csiso88598i iso-8859-8-i logical"},
    Labelled{singleByte("ISO-8859-10", "ISO-8859-10"),
             "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    Labelled{singleByte("ISO-8859-13", "ISO-8859-13"), "iso-8859-13 iso8859-13 iso885913"},
    Labelled{singleByte("ISO-8859-14", "ISO-8859-14"), "iso-8859-14 iso8859-14 iso885914"},
    Labelled{singleByte("ISO-8859-15", "ISO-8859-15"), "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    Labelled{singleByte("ISO-8859-16", "ISO-8859-16"), "iso-8859-16"},
    Labelled{singleByte("KOI8-R", "KOI8-R"), "cskoi8r koi koi8 koi8-r koi8_r"},
    Labelled{singleByte("KOI8-U", "KOI8-U"), "koi8-ru koi8-u"},
    Labelled{singleByte("macintosh", "MACINTOSH"), "csmacintosh mac macintosh x-mac-roman"},
    Labelled{singleByte("windows-874", "CP874", true),
             "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    Labelled{singleByte("windows-1250", "CP1250", true), "cp1250 windows-1250 x-cp1250"},
    Labelled{singleByte("windows-1251", "CP1251", true), "cp1251 windows-1251 x-cp1251"},
    Labelled{singleByte("windows-1252", "CP1252", true),
             "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 "
             "iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    Labelled{singleByte("windows-1253", "CP1253", true), "cp1253 windows-1253 x-cp1253"},
    Labelled{singleByte("windows-1254", "CP1254", true),
             "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 "
             "windows-1254 x-cp1254"},
    Labelled{singleByte("windows-1255", "CP1255", true), "cp1255 windows-1255 x-cp1255"},
    Labelled{singleByte("windows-1256", "CP1256", true), "cp1256 windows-1256 x-cp1256"},
    Labelled{singleByte("windows-1257", "CP1257", true), "cp1257 windows-1257 x-cp1257"},
    Labelled{singleByte("windows-1258", "CP1258", true), "cp1258 windows-1258 x-cp1258"},
    Labelled{singleByte("x-mac-cyrillic", "MAC-CYRILLIC"), "x-mac-cyrillic x-mac-ukrainian"},
    Labelled{Encoding{"GBK", Decoder::iconv, "GBK"},
             "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    Labelled{Encoding{"gb18030", Decoder::iconv, "GB18030"}, "gb18030"},
    Labelled{Encoding{"Big5", Decoder::iconv, "BIG5-HKSCS"}, "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    Labelled{Encoding{"EUC-JP", Decoder::iconv, "EUC-JP"}, "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    Labelled{Encoding{"ISO-2022-JP", Decoder::iconv, "ISO-2022-JP"}, "csiso2022jp iso-2022-jp"},
    Labelled{Encoding{"Shift_JIS", Decoder::iconv, "WINDOWS-31J"},
             "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    Labelled{Encoding{"EUC-KR", Decoder::iconv, "CP949"},
             "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 "
             "windows-949"},
    Labelled{Encoding{"replacement", Decoder::replacement},
             "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    Labelled{kUtf16be, "unicodefffe utf-16be"},
    Labelled{kUtf16le, "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    Labelled{Encoding{"x-user-defined", Decoder::userDefined}, "x-user-defined"},
};

bool isAsciiWhitespace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

const Encoding* encodingForLabel(std::string_view label) {
  while (!label.empty() && isAsciiWhitespace(label.front())) label.remove_prefix(1);
  while (!label.empty() && isAsciiWhitespace(label.back())) label.remove_suffix(1);
  std::string lower(label);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const Labelled& entry : kEncodings) {
    std::string_view rest = entry.labels;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      if (rest.substr(0, space) == lower) return &entry.encoding;
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
  }
  return nullptr;
}

const Encoding& utf8Encoding() { return kUtf8; }
const Encoding& utf16leEncoding() { return kUtf16le; }
const Encoding& utf16beEncoding() { return kUtf16be; }

}  // namespace tallywise
