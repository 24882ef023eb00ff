#include "ansi_text.h"

// No system code page here: Windows-1252, the common one.
void AppendAnsiCodePageAsUtf8(std::uint8_t byte, std::string& text) {
  AppendWindows1252AsUtf8(byte, text);
}
