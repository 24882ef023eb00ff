#include "cli_process.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TTempFolder::TTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ntpprobe-cli-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  Path = pattern;
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Path, ignored);
}

TCliOutcome RunCliProcess(const std::vector<std::string>& args, TStderrKind stderrKind) {
  return RunCliProgram(NTPPROBE_CLI_PATH, args, stderrKind);
}

TCliOutcome RunCliProgram(const std::string& programPath, const std::vector<std::string>& args,
                          TStderrKind stderrKind, const std::function<void()>& inChild) {
  TTempFolder folder;
  const std::string outPath = (folder / "stdout").string();
  const std::string errPath = (folder / "stderr").string();

  int ptyMaster = -1;
  int ptySlave = -1;
  if (stderrKind == TStderrKind::Terminal &&
      openpty(&ptyMaster, &ptySlave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }

  std::vector<char*> argv;
  std::string program = programPath;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = stderrKind == TStderrKind::Terminal
                        ? ptySlave
                        : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (ptyMaster >= 0) close(ptyMaster);
    if (inChild) inChild();
    execv(argv[0], argv.data());
    _exit(127);
  }

  TCliOutcome outcome;
  if (ptyMaster >= 0) {
    close(ptySlave);
    char buffer[4096];
    ssize_t got;
    // Read while the child runs so that it never blocks on a full terminal; EIO ends it.
    while ((got = read(ptyMaster, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
      if (got > 0) outcome.Err.append(buffer, static_cast<std::size_t>(got));
    }
    close(ptyMaster);
  }
  int status = 0;
  waitpid(child, &status, 0);
  outcome.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.Out = ReadWholeFile(outPath);
  if (stderrKind == TStderrKind::File) outcome.Err = ReadWholeFile(errPath);
  return outcome;
}
