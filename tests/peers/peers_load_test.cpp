// ntpprobe-cli load against real servers inside run-with-peers' network namespace: chronyd
// instances of its own (so that their counters hold this test's requests only), read with
// chronyc serverstats; ntpsec's ntpd, rate limiting with kiss-o'-death replies and counting
// them in its system statistics; and ntpd's basic-only answers to interleaved pairs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "udp_client.h"

extern char** environ;

namespace {

using nlohmann::json;

std::string FromEnvironment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

const std::string Chronyd =
    FromEnvironment("NTPPROBE_CHRONYD", NTPPROBE_SOURCE_DIR "/.cache/chrony/usr/sbin/chronyd");
const std::string Chronyc =
    std::filesystem::path(Chronyd).parent_path().parent_path() / "bin" / "chronyc";
const std::string Ntpd =
    FromEnvironment("NTPPROBE_NTPD", NTPPROBE_SOURCE_DIR "/.cache/ntpsec/usr/sbin/ntpd");

// A server of this test: started without CAP_SYS_TIME, stopped at the end.
class TDaemon {
 public:
  explicit TDaemon(std::vector<std::string> command) {
    command.insert(command.begin(), {"setpriv", "--bounding-set=-sys_time", "--"});
    std::vector<char*> argv;
    for (std::string& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&Pid, "setpriv", nullptr, nullptr, argv.data(), environ) != 0) Pid = -1;
  }
  ~TDaemon() {
    if (Pid <= 0) return;
    kill(Pid, SIGTERM);
    waitpid(Pid, nullptr, 0);
  }
  TDaemon(const TDaemon&) = delete;
  TDaemon& operator=(const TDaemon&) = delete;
  bool Started() const { return Pid > 0; }

 private:
  pid_t Pid = -1;
};

// Whether a server answers a client request with a non-zero stratum within about 10 s (a
// port refused while it starts is tried again).
bool Answers(const std::string& host, int port) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    try {
      TUdpClient client;
      client.SetHost(host);
      client.SetPort(port);
      client.Connect();
      std::array<std::uint8_t, 48> request{0x23};
      client.SendBuffer(request);
      std::array<std::uint8_t, 48> reply{};
      if (client.ReceiveBuffer(reply, 250) == 48 && reply[1] != 0) return true;
    } catch (const ESocketError&) {
    }
    // ntpd answers stratum 0 at once for its first seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

std::string CommandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// A chronyd of its own on 127.0.0.1:PORT with its command socket in a private folder.
class TChronyd {
 public:
  TChronyd(int port, const std::string& moreConfig) : Port(port) {
    std::ofstream(Folder / "chrony.conf")
        << "bindaddress 127.0.0.1\nport " << port
        << "\nallow 127.0.0.0/8\nlocal stratum 8\ncmdport 0\nbindcmdaddress "
        << (Folder / "chronyd.sock").string() << "\npidfile " << (Folder / "chronyd.pid").string()
        << '\n'
        << moreConfig << '\n';
    std::filesystem::permissions(Folder.Folder(), std::filesystem::perms::owner_all);
    Daemon = std::make_unique<TDaemon>(std::vector<std::string>{
        Chronyd, "-x", "-d", "-u", "root", "-f", (Folder / "chrony.conf").string()});
  }

  bool Ready() const { return Daemon->Started() && Answers("127.0.0.1", Port); }

  // chronyc serverstats as NAME -> number.
  std::map<std::string, long> ServerStats() const {
    const std::string text =
        CommandOutput(Chronyc + " -h " + (Folder / "chronyd.sock").string() + " serverstats");
    std::map<std::string, long> stats;
    const std::regex line(R"(([A-Za-z][A-Za-z -]*[A-Za-z])\s*:\s*(\d+))");
    for (std::sregex_iterator i(text.begin(), text.end(), line), end; i != end; ++i) {
      stats[(*i)[1]] = std::stol((*i)[2]);
    }
    return stats;
  }

  const int Port;

 private:
  TTempFolder Folder;
  std::unique_ptr<TDaemon> Daemon;
};

struct TTotals {
  double Sent = 0, Replies = 0, Late = 0, Pairs = 0, Answered = 0, Kods = 0;
};

TTotals TotalsOf(const json& report) {
  TTotals totals;
  for (const json& step : report["steps"]) {
    totals.Sent += step["sent"].get<double>();
    totals.Replies += step["replies"].get<double>();
    totals.Late += step["late"].get<double>();
    for (const auto& [code, count] : step["kod"].items()) totals.Kods += count.get<double>();
    if (!step["interleaved"].is_null()) {
      totals.Pairs += step["interleaved"]["pairs"].get<double>();
      totals.Answered += step["interleaved"]["answered"].get<double>();
    }
  }
  return totals;
}

json LoadJson(const std::vector<std::string>& args) {
  std::vector<std::string> all{"load"};
  all.insert(all.end(), args.begin(), args.end());
  all.insert(all.end(), {"--json", "--quiet", "--max-loss", "100"});
  const TCliOutcome outcome = RunCliProcess(all);
  EXPECT_EQ(outcome.ExitCode, 0) << outcome.Err;
  return json::parse(outcome.Out);
}

TEST(PeersLoad, ChronydCountsTheRequestsRepliesAndInterleavedPairsTheReportShows) {
  const TChronyd chronyd(11123, "");
  ASSERT_TRUE(chronyd.Ready());
  const auto before = chronyd.ServerStats();
  ASSERT_TRUE(before.count("NTP packets received")) << "chronyc serverstats gave nothing";
  const json report = LoadJson({"127.0.0.1:11123", "--rates", "1000:4000", "--step", "0.5",
                                "--sources", "64", "--interleaved"});
  const auto after = chronyd.ServerStats();
  const TTotals totals = TotalsOf(report);
  const auto delta = [&](const char* name) {
    return static_cast<double>(after.at(name) - before.at(name));
  };
  // The readiness probes before the ramp are in both readings.
  EXPECT_NEAR(delta("NTP packets received"), totals.Sent, totals.Sent / 100);
  EXPECT_NEAR(delta("NTP packets received") - delta("NTP packets dropped"),
              totals.Replies + totals.Late, totals.Sent / 100);
  EXPECT_NEAR(delta("Interleaved NTP packets"), totals.Answered, totals.Sent / 100);
  EXPECT_GT(totals.Answered, totals.Sent / 8);
  EXPECT_GE(report["steps"].size(), 1u);
}

// chronyd keeps interleaved state per client in its client log: a log too small for the
// sources, and the pairs go back to basic mode.
TEST(PeersLoad, ASmallClientLogShowsAsPairsAnsweredInBasicMode) {
  const TChronyd chronyd(11124, "clientloglimit 2000");
  ASSERT_TRUE(chronyd.Ready());
  const auto share = [](const json& report) {
    const TTotals totals = TotalsOf(report);
    return totals.Pairs > 0 ? totals.Answered / totals.Pairs : -1;
  };
  const std::vector<std::string> common{"127.0.0.1:11124", "--rates",  "2000:2000", "--step", "0.5",
                                        "--interleaved",   "--sources"};
  std::vector<std::string> few = common, many = common;
  few.push_back("16");
  many.push_back("256");
  EXPECT_GT(share(LoadJson(few)), 0.9);
  EXPECT_LT(share(LoadJson(many)), 0.5);
}

// A mode-6 read of ntpd's system statistics: name=value, ... of the variables asked for.
std::string ReadNtpdVariables(const std::string& host, const std::string& names) {
  TUdpClient client;
  client.SetHost(host);
  client.Connect();
  std::vector<std::uint8_t> request{
      0x16, 0x02, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(names.size())};
  request.insert(request.end(), names.begin(), names.end());
  request.resize((request.size() + 3) / 4 * 4, 0);
  client.SendBuffer(request);
  std::array<std::uint8_t, 512> reply{};
  const int length = client.ReceiveBuffer(reply, 1000);
  if (length < 12) return {};
  const std::size_t count = (reply[10] << 8) | reply[11];
  return std::string(reply.begin() + 12,
                     reply.begin() + 12 + std::min<std::size_t>(count, length - 12));
}

long NtpdVariable(const std::string& variables, const std::string& name) {
  const std::regex pattern(name + R"(=(\d+))");
  std::smatch match;
  return std::regex_search(variables, match, pattern) ? std::stol(match[1]) : -1;
}

// ntpd limits each client address and answers some of the requests over its limit with RATE
// kiss-o'-death replies: the report counts exactly the ones ntpd says it sent.
TEST(PeersLoad, NtpdRateKissCodesAreCountedExactly) {
  ASSERT_EQ(std::system("ip addr add 127.0.0.4/32 dev lo"), 0);
  TTempFolder folder;
  std::ofstream(folder / "ntp.conf")
      << "interface ignore all\ninterface ignore wildcard\ninterface listen 127.0.0.4\n"
         "tos orphan 8\ntos orphanwait 1\ndisable ntp\ndisable kernel\n"
      << "pidfile " << (folder / "ntpd.pid").string() << "\nlogfile "
      << (folder / "ntpd.log").string()
      << "\nrestrict default kod limited nomodify nopeer noquery\n"
         // The statistics query's source: exempt, and allowed.
         "restrict 127.0.0.4\n";
  {
    const TDaemon ntpd({Ntpd, "-n", "-c", (folder / "ntp.conf").string()});
    ASSERT_TRUE(Answers("127.0.0.4", 123));
    const long before = NtpdVariable(ReadNtpdVariables("127.0.0.4", "ss_kodsent"), "ss_kodsent");
    ASSERT_GE(before, 0);
    const json report =
        LoadJson({"127.0.0.4", "--rates", "1000:2000", "--step", "0.5", "--sources", "16"});
    const long after = NtpdVariable(ReadNtpdVariables("127.0.0.4", "ss_kodsent"), "ss_kodsent");
    const TTotals totals = TotalsOf(report);
    EXPECT_GT(totals.Kods, 0);
    EXPECT_EQ(totals.Kods, after - before);
    for (const json& step : report["steps"]) {
      for (const auto& [code, count] : step["kod"].items()) EXPECT_EQ(code, "RATE");
    }
  }
  std::system("ip addr del 127.0.0.4/32 dev lo");
}

// ntpd (run-with-peers' own, without limits for 127/8) never answers a pair interleaved.
TEST(PeersLoad, NtpdAnswersNoPairInterleavedAndTheReportSaysSo) {
  const TCliOutcome outcome = RunCliProcess({"load", "127.0.0.2", "--rates", "1000:1000", "--step",
                                             "0.5", "--sources", "16", "--interleaved"});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  EXPECT_NE(outcome.Out.find("\nThe server answered no pair interleaved (basic mode only): no "
                             "TX error.\n"),
            std::string::npos)
      << outcome.Out;
  const TTotals totals = TotalsOf(LoadJson(
      {"127.0.0.2", "--rates", "1000:1000", "--step", "0.5", "--sources", "16", "--interleaved"}));
  EXPECT_GT(totals.Pairs, 0);
  EXPECT_EQ(totals.Answered, 0);
  EXPECT_EQ(totals.Replies, totals.Sent);
}

}  // namespace
