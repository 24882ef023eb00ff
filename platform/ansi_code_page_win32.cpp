#include "windows_api.h"

#include "ansi_text.h"
#include "wide_text.h"

void AppendAnsiCodePageAsUtf8(std::uint8_t byte, std::string& text) {
  const char narrow = static_cast<char>(byte);
  wchar_t wide[2];
  const int length = MultiByteToWideChar(CP_ACP, 0, &narrow, 1, wide, 2);
  text += Utf8FromWide({wide, static_cast<std::size_t>(length)});
}
