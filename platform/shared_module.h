#pragma once
// Shared modules that a program loads at run time (dlopen on POSIX systems, LoadLibrary on
// Windows), found by their paths relative to the program's own file.
#include <string>
#include <vector>

// The first of relativePaths, taken from the folder of the running program (ExecutablePath),
// that names a regular file, as a full path (UTF-8); empty when none does.
std::string FindBesideExecutable(const std::vector<std::string>& relativePaths);

// A loaded shared module. It is never unloaded: code that it starts (a toolkit and its
// threads) may need it until the process exits.
class TSharedModule {
 public:
  // Loads the module at path (UTF-8), its symbols kept to itself and resolved now; throws
  // std::runtime_error with the system's reason when it cannot.
  explicit TSharedModule(const std::string& path);

  // The address of the module's exported symbol of that name; nullptr when it has none.
  void* Symbol(const char* name) const;

 private:
  void* Handle;
};
