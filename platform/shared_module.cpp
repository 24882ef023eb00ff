#include "shared_module.h"

#include <filesystem>

#include "executable_path.h"

namespace {

// Paths as UTF-8 on every system (a std::string path would be read in the ANSI code page on
// Windows).
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string FindBesideExecutable(const std::vector<std::string>& relativePaths) {
  const std::string program = ExecutablePath();
  if (program.empty()) return {};
  const std::filesystem::path folder = PathOf(program).parent_path();
  for (const std::string& relative : relativePaths) {
    const std::filesystem::path candidate = folder / PathOf(relative);
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return Utf8Of(candidate);
  }
  return {};
}
