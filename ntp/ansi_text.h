#pragma once
// One byte of text as the Windows ANSI code page 1252 reads it, appended as UTF-8.
#include <cstdint>
#include <string>

void AppendWindows1252AsUtf8(std::uint8_t byte, std::string& text);
