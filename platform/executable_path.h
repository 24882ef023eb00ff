#pragma once
// The running program's own executable file, as the system reports its path.
#include <string>
#include <string_view>

// The characters that end a directory part in such a path.
#ifdef _WIN32
inline constexpr std::string_view PathSeparators = "\\:";
#else
inline constexpr std::string_view PathSeparators = "/";
#endif

// The full path (UTF-8); empty when the system cannot tell it.
std::string ExecutablePath();
