#include "ansi_text.h"

#include "utf8_text.h"

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; the five bytes it leaves undefined map to
// the C1 control of the same number, as Windows' own conversion does.
constexpr char16_t HighControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

void AppendWindows1252AsUtf8(std::uint8_t byte, std::string& text) {
  const char32_t codePoint = (byte >= 0x80 && byte < 0xA0) ? HighControlRange[byte - 0x80] : byte;
  AppendUtf8(codePoint, text);
}
