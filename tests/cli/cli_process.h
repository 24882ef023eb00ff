#pragma once
// Runs the real ntpprobe-cli binary for tests: stdout to a file, stderr to a file or to a
// pseudo-terminal, and returns what it wrote and its exit code.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct TCliOutcome {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

enum class TStderrKind { File, Terminal };

TCliOutcome RunCliProcess(const std::vector<std::string>& args,
                          TStderrKind stderrKind = TStderrKind::File);
// The same with another copy of the program. inChild, when given, runs in the child just
// before the program starts (only system calls: the test process may have threads).
TCliOutcome RunCliProgram(const std::string& program, const std::vector<std::string>& args,
                          TStderrKind stderrKind = TStderrKind::File,
                          const std::function<void()>& inChild = {});

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return Path / name; }
  const std::filesystem::path& Folder() const { return Path; }

 private:
  std::filesystem::path Path;
};

std::string ReadWholeFile(const std::filesystem::path& path);
