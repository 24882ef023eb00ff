#include "printable_text.h"

#include "utf8_text.h"

namespace {

constexpr const char* ReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t codePoint = 0;
    const int length = DecodeUtf8(text, i, codePoint);
    if (length == 0 || IsControlOrFormat(codePoint)) {
      safe += ReplacementCharacter;
      i += length == 0 ? 1 : static_cast<std::size_t>(length);
    } else {
      safe.append(text.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
    }
  }
  return safe;
}
