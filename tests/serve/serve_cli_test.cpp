// ntpprobe-cli serve as a process: --check-config, bad usage, the log's first line, SIGHUP
// reloading the modules file (a bad one refused), and SIGTERM ending it with exit status 0.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "cli_process.h"

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

TEST(ServeCli, CheckConfigSaysValidOrGivesTheErrorLineAndColumn) {
  TTempFolder folder;
  const struct {
    std::string Text;
    int ExitCode;
    std::string Out;
    std::string Err;
  } cases[] = {
      {"modules:\n  a: {calls: 5}\n  b: {}\n", 0, "valid, 2 modules", ""},
      {"modules:\n  a: {calls: 3000}\n", 1, "",
       "modules.a.calls: 3000 is out of range 2..2500 (line 2, column 14)"},
      {"modules:\n  a: {callz: 5}\n", 1, "", "modules.a.callz: unknown key (line 2, column 7)"},
      {"modules: [\n", 1, "", "not YAML"},
  };
  for (const auto& c : cases) {
    std::ofstream(folder / "m.yml") << c.Text;
    const TCliOutcome outcome = RunCliProcess({"serve", "--check-config", folder / "m.yml"});
    EXPECT_EQ(outcome.ExitCode, c.ExitCode) << c.Text << outcome.Err;
    EXPECT_THAT(outcome.Out, HasSubstr(c.Out));
    EXPECT_THAT(outcome.Err, HasSubstr(c.Err));
  }
  const TCliOutcome missing = RunCliProcess({"serve", "--check-config", folder / "none.yml"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_THAT(missing.Err, HasSubstr("cannot read"));
}

TEST(ServeCli, BadUsageIsExitStatusTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"serve", "--allow-target", "10.0.0.0/40"},
        {"serve", "--listen", "example.net:9089"},
        {"serve", "--listen", "127.0.0.1:99999"},
        {"serve", "--max-concurrent-probes", "0"}}) {
    const TCliOutcome outcome = RunCliProcess(args);
    EXPECT_EQ(outcome.ExitCode, 2) << args.back() << outcome.Err;
  }
}

// serve started in the background; its standard error goes to a file.
class TServeProcess {
 public:
  explicit TServeProcess(const std::vector<std::string>& args, const std::string& logPath)
      : LogPath(logPath) {
    Pid = fork();
    if (Pid == 0) {
      const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, 2);
      std::vector<const char*> argv{NTPPROBE_CLI_PATH};
      for (const std::string& arg : args) argv.push_back(arg.c_str());
      argv.push_back(nullptr);
      execv(NTPPROBE_CLI_PATH, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
  }
  ~TServeProcess() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  }
  // Waits until the log holds text; false after timeout.
  bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout = 5s) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (ReadWholeFile(LogPath).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  int Stop(int signal) {
    kill(Pid, signal);
    int status = 0;
    waitpid(Pid, &status, 0);
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t Pid = -1;
  std::string LogPath;
};

TEST(ServeCli, SighupReloadsAndABadFileKeepsTheOldModules) {
  TTempFolder folder;
  const std::string modules = folder / "m.yml";
  std::ofstream(modules) << "modules:\n  a: {calls: 5}\n";
  TServeProcess serve({"serve", "--listen", "127.0.0.1:0", "--config", modules}, folder / "log");
  ASSERT_TRUE(serve.WaitForLog("level=info msg=\"listening\" address=127.0.0.1:"))
      << ReadWholeFile(folder / "log");

  std::ofstream(modules) << "modules:\n  a: {calls: five}\n";
  kill(serve.Pid, SIGHUP);
  EXPECT_TRUE(serve.WaitForLog("level=error msg=\"config refused, the old one stays\""));
  EXPECT_TRUE(serve.WaitForLog("modules.a.calls: must be a whole number (line 2, column 14)"));

  std::ofstream(modules) << "modules:\n  a: {calls: 6}\n";
  kill(serve.Pid, SIGHUP);
  EXPECT_TRUE(serve.WaitForLog("level=info msg=\"config reloaded\""));
  EXPECT_EQ(serve.Stop(SIGTERM), 0);
  EXPECT_THAT(ReadWholeFile(folder / "log"), HasSubstr("msg=\"stopping\""));
}

// The exporter runs in ntpprobe-serve: every option given to ntpprobe-cli serve, in each of its
// spellings, reaches it.
TEST(ServeCli, TheOptionsAsGivenReachTheExporter) {
  TTempFolder folder;
  TServeProcess serve({"serve", "--listen=127.0.0.1:0", "--allow-target=127.0.0.9",
                       "--allow-target", "127.0.0.8", "--max-concurrent-probes=2"},
                      folder / "log");
  ASSERT_TRUE(serve.WaitForLog("msg=\"listening\"")) << ReadWholeFile(folder / "log");
  std::smatch port;
  const std::string log = ReadWholeFile(folder / "log");
  ASSERT_TRUE(std::regex_search(log, port, std::regex("address=127\\.0\\.0\\.1:([0-9]+)")));

  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port[1])));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request =
      "GET /probe?target=127.0.0.3 HTTP/1.1\r\nHost: x\r\n"
      "Connection: close\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char buffer[4096];
  for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, got);
  close(fd);
  EXPECT_THAT(reply, testing::StartsWith("HTTP/1.1 403"));
  EXPECT_TRUE(serve.WaitForLog("msg=\"target not allowed\""));
  EXPECT_EQ(serve.Stop(SIGTERM), 0);
}

TEST(ServeCli, AnInvalidModulesFileAtStartIsExitStatusOne) {
  TTempFolder folder;
  std::ofstream(folder / "m.yml") << "modules: {}\n";
  const TCliOutcome outcome = RunCliProcess({"serve", "--config", folder / "m.yml"});
  EXPECT_EQ(outcome.ExitCode, 1);
  EXPECT_THAT(outcome.Err, HasSubstr("modules: must name a module (line 1, column 10)"));
}

}  // namespace
