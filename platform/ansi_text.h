#pragma once
// One byte of text in a Windows ANSI code page, appended as UTF-8.
#include <cstdint>
#include <string>

// Code page 1252: bytes below 0x80 as ASCII, the rest by the Windows-1252 table.
void AppendWindows1252AsUtf8(std::uint8_t byte, std::string& text);

// The system's ANSI code page: on Windows the code page of the system (CP_ACP); elsewhere,
// where there is none, Windows-1252.
void AppendAnsiCodePageAsUtf8(std::uint8_t byte, std::string& text);
