#pragma once
// Conversions between our UTF-8 texts and the UTF-16 texts of the Windows API (Windows only).
#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view text);
// Invalid UTF-16 (a lone surrogate) becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);
