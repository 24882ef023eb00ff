// Times whole processes, start to exit: runs PROGRAM with ARGS REPEATS times (output to
// /dev/null) and prints the median wall time in milliseconds. Fails if a run fails.
//   bench_process_time REPEATS PROGRAM [ARGS...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s REPEATS PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const int repeats = std::atoi(argv[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::int64_t> times;
  for (int i = 0; i < repeats; ++i) {
    const std::int64_t begin = MonotonicNanoseconds();
    pid_t child = 0;
    if (posix_spawn(&child, argv[2], &actions, nullptr, argv + 2, environ) != 0) {
      std::perror(argv[2]);
      return 1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    times.push_back(MonotonicNanoseconds() - begin);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s failed\n", argv[2]);
      return 1;
    }
  }
  std::nth_element(times.begin(), times.begin() + repeats / 2, times.end());
  PrintMilliseconds(times[repeats / 2]);
  return 0;
}
