// The real ntpprobe-cli binary under the limits a system may set: a process limit that lets
// fewer threads start than asked for.
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_process.h"
#include "cpu_affinity.h"

namespace fs = std::filesystem;

namespace {

// A user that owns no process, so that a process limit counts only the program's own.
constexpr uid_t UnusedUser = 2'000'000'017;

// Whether a user of no group of its own may pass through every folder above path.
bool EveryoneReaches(const fs::path& path) {
  for (fs::path folder = path.parent_path();; folder = folder.parent_path()) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
    if (folder == folder.root_path()) return true;
  }
}

TEST(CliLimits, AThreadThatCannotStartEndsTheWarpTestWithOneLine) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as a user of its own";
  if (UsableCpus().size() < 2) GTEST_SKIP() << "needs two usable CPUs";
  // A copy of the program where that user can run it: the checkout may be in a private
  // folder (a home of mode 700).
  TTempFolder folder;
  const fs::path program = folder / "ntpprobe-cli";
  fs::copy_file(NTPPROBE_CLI_PATH, program);
  fs::permissions(folder.Folder(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
  if (!EveryoneReaches(program)) {
    GTEST_SKIP() << "the temporary folder " << folder.Folder()
                 << " is in a folder that other users cannot pass through";
  }
  // The process and one thread: the second thread cannot start.
  const auto twoTasks = [] {
    const rlimit limit{2, 2};
    if (setgroups(0, nullptr) != 0 || setresgid(UnusedUser, UnusedUser, UnusedUser) != 0 ||
        setrlimit(RLIMIT_NPROC, &limit) != 0 ||
        setresuid(UnusedUser, UnusedUser, UnusedUser) != 0) {
      _exit(126);
    }
  };
  for (const char* format : {"text", "json"}) {
    std::vector<std::string> args{"clock-sequence", "--threads", "2", "--readings", "1000"};
    if (std::string(format) == "json") args.push_back("--json");
    const TCliOutcome outcome = RunCliProgram(program.string(), args, TStderrKind::File, twoTasks);
    EXPECT_EQ(outcome.ExitCode, 1) << format << ": " << outcome.Err;
    EXPECT_EQ(outcome.Err,
              "ntpprobe-cli: cannot start thread 2 of 2: Resource temporarily unavailable\n")
        << format;
  }
}

}  // namespace
