// Measures a Qt program's start: runs it with the first-paint probe plugin (plugins/generic
// beside this program), which prints "first paint <CLOCK_MONOTONIC ns>" once the program has
// painted and then quits it. Prints the time from exec to that paint in milliseconds and the
// child's peak RSS in MB. Usage: bench_start PROGRAM [ARGS...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  int out[2];
  if (::pipe(out) != 0) return 1;
  char self[4096];
  const ssize_t selfLength = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (selfLength <= 0) return 1;
  std::string plugins(self, static_cast<std::size_t>(selfLength));
  plugins = plugins.substr(0, plugins.rfind('/')) + "/plugins";
  ::setenv("QT_PLUGIN_PATH", plugins.c_str(), 1);
  ::setenv("QT_QPA_GENERIC_PLUGINS", "benchfirstpaint", 1);

  const std::int64_t begin = MonotonicNanoseconds();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execvp(argv[1], argv + 1);
    std::perror("exec");
    std::_Exit(127);
  }
  ::close(out[1]);

  std::string text;
  char chunk[512];
  ssize_t length;
  while ((length = ::read(out[0], chunk, sizeof chunk)) > 0) text.append(chunk, length);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);

  const std::size_t at = text.find("first paint ");
  if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not report its first paint (status %d)\n", argv[1], status);
    return 1;
  }
  const long long paint = std::atoll(text.c_str() + at + std::strlen("first paint "));
  std::printf("%.3f %.1f\n", static_cast<double>(paint - begin) / 1e6,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
