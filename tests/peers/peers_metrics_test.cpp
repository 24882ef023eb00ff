// The metrics files of run, check and load as the real monitoring parts read them, beside the
// real servers that run-with-peers starts (chronyd on 127.0.0.1, ntpd on 127.0.0.2, NTS key
// exchange on ports 4461 and 4460): promtool's parser and linter accept every file, and
// node_exporter's textfile collector serves one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "metrics_text.h"
#include "ntp_responder.h"

using namespace std::chrono_literals;

namespace {

std::string CaFile() {
  const char* file = std::getenv("NTPPROBE_NTS_CA");
  return file ? file : "";
}

// `promtool check metrics < file`: its exit code and what it printed (nothing when clean).
TCliOutcome PromtoolCheckMetrics(const std::filesystem::path& file) {
  if (!std::filesystem::exists(PROMTOOL)) {
    ADD_FAILURE() << PROMTOOL << " missing (run scripts/install-deps peers)";
    return {};
  }
  TTempFolder folder;
  const std::string command = std::string("'") + PROMTOOL + "' check metrics < '" + file.string() +
                              "' > '" + (folder / "out").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(folder / "out"), ""};
}

struct TMetricsRun {
  const char* Name;
  std::vector<std::string> Args;  // ntpprobe-cli's, without --metrics
  const char* Success;            // the line that the file must hold
  const char* Absent = "\n\n";    // a text that it must not
};

TEST(PeersMetrics, PromtoolAcceptsTheMetricsFilesOfRealRuns) {
  const std::string ca = CaFile();
  const std::vector<TMetricsRun> runs = {
      {"check, ntpd plain",
       {"check", "127.0.0.1", "127.0.0.2", "--calls", "20"},
       "ntpprobe_probe_success 1\n"},
      {"check, chronyd interleaved",
       {"check", "127.0.0.2", "127.0.0.1", "--calls", "20", "--interleaved"},
       "ntpprobe_interleaved_answered_pairs 19\n"},
      {"run, chronyd NTS",
       {"run", "127.0.0.2", "127.0.0.1", "--calls", "20", "--quiet", "--nts", "--nts-ke-port",
        "4461", "--nts-ca", ca},
       "ntpprobe_nts_authentic_replies{server=\"test\"} 20\n"},
      {"check, ntpd NTS and chronyd NTS as the reference",
       {"check", "127.0.0.1", "127.0.0.2", "--calls", "20", "--nts", "--nts-ke-port", "4460",
        "--nts-ca", ca},
       "ntpprobe_nts_ke_success{server=\"test\"} 1\n"},
      {"check, key exchange refused",
       {"check", "127.0.0.1", "127.0.0.2", "--calls", "20", "--nts", "--nts-ke-port", "4999",
        "--nts-ca", ca},
       "ntpprobe_nts_ke_failure{server=\"test\",cause=\"connection refused\"} 1\n"},
      // The reference's key exchange comes first: the test server's is never tried.
      {"check, both key exchanges refused",
       {"check", "127.0.0.1", "127.0.0.2", "--calls", "20", "--nts", "--nts-reference",
        "--nts-ke-port", "4999", "--nts-ca", ca},
       "ntpprobe_nts_ke_failure{server=\"reference\",cause=\"connection refused\"} 1\n",
       "ntpprobe_nts_ke_success{server=\"test\"}"},
      {"run, no server on the test port",
       {"run", "127.0.0.1", "127.0.0.1:" + std::to_string(ClosedUdpPort()), "--calls", "20",
        "--quiet"},
       "ntpprobe_probe_success 0\n"},
  };
  for (const TMetricsRun& run : runs) {
    SCOPED_TRACE(run.Name);
    TTempFolder folder;
    std::vector<std::string> args = run.Args;
    args.insert(args.end(), {"--metrics", (folder / "ntpprobe.prom").string()});
    const TCliOutcome outcome = RunCliProcess(args);
    const std::string file = ReadWholeFile(folder / "ntpprobe.prom");
    EXPECT_NE(file.find(run.Success), std::string::npos) << file << outcome.Out << outcome.Err;
    EXPECT_EQ(file.find(run.Absent), std::string::npos) << file;
    const TCliOutcome check = PromtoolCheckMetrics(folder / "ntpprobe.prom");
    EXPECT_EQ(check.ExitCode, 0);
    EXPECT_EQ(check.Out, "") << file;
  }
}

// A version text with '"', '\', a line break, U+FFFD and a control character, from a server
// and straight from the writer.
TEST(PeersMetrics, PromtoolAcceptsHostileVersionTexts) {
  TNtpResponder server("127.0.0.1");
  server.SetControlRule(ControlReply("version=\"ntpd \\ 4\nnext line \xEF\xBF\xBD \x1B[2J\""));
  TTempFolder folder;
  const TCliOutcome outcome =
      RunCliProcess({"check", "127.0.0.2", "127.0.0.1:" + std::to_string(server.Port()), "--calls",
                     "5", "--metrics", (folder / "server.prom").string()});
  const std::string file = ReadWholeFile(folder / "server.prom");
  // The version's bytes are read as Windows-1252, as the window shows them: U+FFFD's three
  // bytes become "ï¿½"; the escape character becomes U+FFFD.
  EXPECT_NE(
      file.find("version=\"ntpd \\\\ 4\\nnext line \xC3\xAF\xC2\xBF\xC2\xBD \xEF\xBF\xBD[2J\""),
      std::string::npos)
      << file.substr(file.find("ntpprobe_server_info{server=\"test\""), 200) << outcome.Out;

  TMetricFamilies families;
  AddFamily(families, "ntpprobe_server", TMetricType::Info, "The server.")
      .Add(1, {{"server", "test"}, {"version", "say \"4\" \\ \n\xEF\xBF\xBD\x01 \xFF"}});
  std::ofstream(folder / "writer.prom") << MetricsText(families, TMetricsFormat::Text004);

  for (const char* name : {"server.prom", "writer.prom"}) {
    SCOPED_TRACE(name);
    const TCliOutcome check = PromtoolCheckMetrics(folder / name);
    EXPECT_EQ(check.ExitCode, 0);
    EXPECT_EQ(check.Out, "");
  }
}

// The value of the sample "NAME{LABELS}" in a metrics file; NaN when it has none.
double SampleValue(const std::string& file, const std::string& sample) {
  std::istringstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(sample + " ")) return std::stod(line.substr(sample.size() + 1));
  }
  return std::nan("");
}

// load --metrics against the responder, which answers every request 3 µs after it came and
// every second request of a pair interleaved with a TX error of 5 µs: promtool accepts the
// file, and each step's figures are those programmed and those of the JSON report.
TEST(PeersMetrics, LoadMetricsHoldEachStepsFigures) {
  TNtpResponder server("127.0.0.1");
  server.SetNtpRule(
      InterleavedReply({.Reply = {.TransmitAfterReceiveNs = 3000}, .TxErrorsNs = {5000}}));
  TTempFolder folder;
  const TCliOutcome outcome =
      RunCliProcess({"load", "127.0.0.1:" + std::to_string(server.Port()), "--rates", "1000:2000",
                     "--step", "0.3", "--sources", "8", "--interleaved", "--json", "--metrics",
                     (folder / "load.prom").string()});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const nlohmann::json report = nlohmann::json::parse(outcome.Out);
  const std::string file = ReadWholeFile(folder / "load.prom");
  EXPECT_EQ(SampleValue(file, "ntpprobe_load_sources"), 8) << file;
  EXPECT_EQ(SampleValue(file, "ntpprobe_load_steps"), report["steps"].size());
  ASSERT_GE(report["steps"].size(), 1u);
  for (std::size_t i = 0; i < report["steps"].size(); ++i) {
    const nlohmann::json& step = report["steps"][i];
    const std::string labels = "{step=\"" + std::to_string(i + 1) + "\",rate_asked=\"" +
                               std::to_string(step["rate_asked"].get<int>()) + "\"}";
    SCOPED_TRACE(labels);
    EXPECT_EQ(SampleValue(file, "ntpprobe_load_tx_rx_median_seconds" + labels), 3e-6);
    EXPECT_EQ(SampleValue(file, "ntpprobe_load_tx_error_median_seconds" + labels), 5e-6);
    EXPECT_EQ(SampleValue(file, "ntpprobe_load_tx_error_max_seconds" + labels), 5e-6);
    EXPECT_EQ(SampleValue(file, "ntpprobe_load_requests" + labels), step["sent"]);
    EXPECT_EQ(SampleValue(file, "ntpprobe_load_replies" + labels), step["replies"]);
    EXPECT_EQ(SampleValue(file, "ntpprobe_load_interleaved_pairs" + labels),
              step["interleaved"]["pairs"]);
    EXPECT_EQ(SampleValue(file, "ntpprobe_load_interleaved_answered_pairs" + labels),
              step["interleaved"]["answered"]);
    EXPECT_EQ(SampleValue(file, "ntpprobe_load_kod_replies" + labels), 0);
  }
  const TCliOutcome check = PromtoolCheckMetrics(folder / "load.prom");
  EXPECT_EQ(check.ExitCode, 0);
  EXPECT_EQ(check.Out, "") << file;
}

// node_exporter with its textfile collector only, in the test's own network namespace.
class TNodeExporter {
 public:
  explicit TNodeExporter(const std::filesystem::path& textfileFolder) {
    Pid = fork();
    if (Pid == 0) {
      const std::string folder = "--collector.textfile.directory=" + textfileFolder.string();
      execl(NODE_EXPORTER, NODE_EXPORTER, "--collector.disable-defaults", "--collector.textfile",
            folder.c_str(), "--web.listen-address=127.0.0.1:9100", "--log.level=warn",
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TNodeExporter() {
    if (Pid <= 0) return;
    kill(Pid, SIGTERM);
    waitpid(Pid, nullptr, 0);
  }
  TNodeExporter(const TNodeExporter&) = delete;
  TNodeExporter& operator=(const TNodeExporter&) = delete;

  // A scrape of /metrics; waits up to 10 s for the exporter to listen.
  std::string Scrape() const {
    TTempFolder folder;
    const std::string command =
        "curl -sf -o '" + (folder / "scrape").string() + "' http://127.0.0.1:9100/metrics";
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (std::system(command.c_str()) == 0) return ReadWholeFile(folder / "scrape");
      std::this_thread::sleep_for(100ms);
    }
    return "";
  }

 private:
  pid_t Pid = -1;
};

TEST(PeersMetrics, NodeExporterServesTheFileThatCheckWrites) {
  ASSERT_TRUE(std::filesystem::exists(NODE_EXPORTER))
      << NODE_EXPORTER << " missing (run scripts/install-deps peers)";
  TTempFolder folder;
  const TCliOutcome outcome = RunCliProcess({"check", "127.0.0.1", "127.0.0.2", "--calls", "50",
                                             "--metrics", (folder / "ntpprobe.prom").string()});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Out;
  const TNodeExporter exporter(folder.Folder());
  const std::string scrape = exporter.Scrape();
  EXPECT_NE(scrape.find("node_textfile_scrape_error 0\n"), std::string::npos) << scrape;
  EXPECT_NE(scrape.find("ntpprobe_probe_success 1\n"), std::string::npos) << scrape;
  EXPECT_NE(scrape.find("ntpprobe_calls 50\n"), std::string::npos);
  EXPECT_NE(scrape.find("ntpprobe_server_stratum{server=\"reference\"} 8\n"), std::string::npos);
  EXPECT_NE(scrape.find("ntpprobe_server_info{"), std::string::npos);
  EXPECT_NE(scrape.find("# TYPE ntpprobe_tx_rx_p99_seconds gauge\n"), std::string::npos);
}

}  // namespace
