// serve's HTTP side with real sockets on loopback: probes against the scriptable responder,
// the formats, deadlines, shared probes, limits, hostile requests and reloads.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exporter_service.h"
#include "http_server.h"
#include "no_names_resolver.h"
#include "ntp_responder.h"

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
  return std::chrono::duration<double>(TClock::now() - start).count();
}

int Connect(int port, const char* from = nullptr) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (from) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Everything the server sends until it closes or timeout passes.
std::string ReadAll(int fd, std::chrono::milliseconds timeout = 15s) {
  std::string text;
  const auto end = TClock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now());
    if (left <= 0ms) break;
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[65536];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

struct TReply {
  int Status = 0;
  std::string Head;
  std::string Body;
};

TReply Parse(const std::string& raw) {
  TReply reply;
  const std::size_t split = raw.find("\r\n\r\n");
  reply.Head = raw.substr(0, split);
  if (split != std::string::npos) reply.Body = raw.substr(split + 4);
  if (raw.starts_with("HTTP/1.1 ")) reply.Status = std::stoi(raw.substr(9, 3));
  return reply;
}

// One request, Connection: close, and its whole reply.
TReply Ask(int port, const std::string& target, const std::string& headers = "",
           const std::string& method = "GET") {
  const int fd = Connect(port);
  if (fd < 0) return {};
  const std::string request = method + " " + target + " HTTP/1.1\r\nHost: x\r\n" + headers +
                              "Connection: close\r\nContent-Length: 0\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  TReply reply = Parse(ReadAll(fd));
  close(fd);
  return reply;
}

class ServeHttp : public testing::Test {
 protected:
  void SetUp() override {
    Reference.RaisePriority();
    Target.RaisePriority();
    WriteConfig(ModulesText());
  }

  std::string ModulesText(const std::string& extra = "") const {
    const std::string reference =
        "reference: 127.0.0.2, reference_port: " + std::to_string(Reference.Port());
    return "modules:\n"
           "  m: {" +
           reference +
           ", calls: 20}\n"
           "  slow: {" +
           reference + ", calls: 2500, timeout: 1s}\n" + extra;
  }

  void WriteConfig(const std::string& text) const { std::ofstream(ConfigPath) << text; }

  void Start(int maxConcurrent = 4, std::vector<std::string> allowed = {}) {
    TServeSettings settings;
    settings.ConfigPath = ConfigPath;
    settings.MaxConcurrentProbes = maxConcurrent;
    for (const std::string& entry : allowed) settings.AllowedTargets.Add(entry);
    Service = std::make_unique<TExporterService>(std::move(settings),
                                                 LoadExporterConfig(ConfigPath), Log, Resolver);
    Server = std::make_unique<THttpServer>(ParseListenAddress("127.0.0.1:0"), *Service);
    Port = Server->Port();
  }

  void TearDown() override {
    if (Service) Service->StopProbes();
    Server.reset();
    Service.reset();
    std::filesystem::remove(ConfigPath);
  }

  std::string ProbePath(const std::string& module, const std::string& extra = "") const {
    return "/probe?target=127.0.0.3:" + std::to_string(Target.Port()) + "&module=" + module + extra;
  }

  std::string LogText() {
    return Log.str();  // written under the service's lock; read once the test's requests are done
  }

  THostResolver Resolver = NoNamesResolver();
  TNtpResponder Reference{"127.0.0.2"};
  TNtpResponder Target{"127.0.0.3"};
  std::string ConfigPath = (std::filesystem::temp_directory_path() /
                            ("serve_http_test_" + std::to_string(getpid()) + ".yml"))
                               .string();
  std::ostringstream Log;
  std::unique_ptr<TExporterService> Service;
  std::unique_ptr<THttpServer> Server;
  int Port = 0;
};

TEST_F(ServeHttp, ProbeAnswersTheRunsMetricsInTheFormatAsked) {
  Start();
  const TReply text = Ask(Port, ProbePath("m"));
  EXPECT_EQ(text.Status, 200);
  EXPECT_THAT(text.Head, HasSubstr("Content-Type: text/plain; version=0.0.4; charset=utf-8"));
  EXPECT_THAT(text.Body, HasSubstr("\nntpprobe_probe_success 1\n"));
  EXPECT_THAT(text.Body, HasSubstr("\nntpprobe_calls 20\n"));
  EXPECT_THAT(text.Body, Not(HasSubstr("# EOF")));

  const TReply open = Ask(Port, ProbePath("m"),
                          "Accept: application/openmetrics-text;version=1.0.0,text/plain;"
                          "version=0.0.4;q=0.5\r\n");
  EXPECT_THAT(
      open.Head,
      HasSubstr("Content-Type: application/openmetrics-text; version=1.0.0; charset=utf-8"));
  EXPECT_THAT(open.Body, HasSubstr("\nntpprobe_probe_success 1\n"));
  EXPECT_TRUE(open.Body.ends_with("# EOF\n"));

  const TReply log = Ask(Port, ProbePath("m", "&debug=true"));
  EXPECT_THAT(log.Head, HasSubstr("Content-Type: text/plain; charset=utf-8"));
  EXPECT_THAT(log.Body, StartsWith("module=m target=127.0.0.3:"));
  EXPECT_THAT(log.Body, HasSubstr("success=1 duration="));

  const TReply metrics = Ask(Port, "/metrics");
  EXPECT_THAT(metrics.Body,
              HasSubstr("ntpprobe_exporter_probes_total{module=\"m\",result=\"success\"} 3\n"));
  EXPECT_THAT(metrics.Body, HasSubstr("ntpprobe_exporter_probes_in_flight 0\n"));
  EXPECT_THAT(metrics.Body, HasSubstr("ntpprobe_build_info{version=\""));
  EXPECT_THAT(metrics.Body, HasSubstr("\nprocess_resident_memory_bytes "));
  EXPECT_THAT(metrics.Body, HasSubstr("\nprocess_cpu_seconds_total "));

  const TReply page = Ask(Port, "/");
  EXPECT_THAT(page.Head, HasSubstr("text/html"));
  EXPECT_THAT(page.Body, HasSubstr("<li>m: reference 127.0.0.2, 20 calls</li>"));
  EXPECT_THAT(page.Body, HasSubstr("<a href=\"/logs?id=3\">log</a>"));
  EXPECT_THAT(Ask(Port, "/logs?id=1").Body, StartsWith("module=m target="));
  EXPECT_EQ(Ask(Port, "/logs?id=99").Status, 404);

  // One line per probe on the log.
  const std::string line =
      "module=m target=127.0.0.3:" + std::to_string(Target.Port()) + " success=1 duration=";
  std::size_t lines = 0;
  for (std::size_t at = LogText().find(line); at != std::string::npos;
       at = LogText().find(line, at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 3u) << LogText();
}

TEST_F(ServeHttp, ASilentServerIsAnsweredBeforeTheScrapeTimesOut) {
  Target.SetNtpRule(Silence());
  Start();
  struct {
    std::string Headers;
    double AtMost;
  } cases[] = {
      {"X-Prometheus-Scrape-Timeout-Seconds: 1.2\r\n", 0.7 + 0.25},  // 0.7 s allowed
      {"", 1.0 + 0.25},                                              // the module's 1 s
  };
  for (const auto& c : cases) {
    const auto start = TClock::now();
    const TReply reply = Ask(Port, ProbePath("slow"), c.Headers);
    const double took = SecondsSince(start);
    EXPECT_EQ(reply.Status, 200);
    EXPECT_THAT(reply.Body, HasSubstr("\nntpprobe_probe_success 0\n"));
    // What it got: the calls it made before the deadline.
    EXPECT_THAT(reply.Body, HasSubstr("\nntpprobe_calls "));
    EXPECT_LT(took, c.AtMost) << c.Headers;
  }
}

TEST_F(ServeHttp, ScrapesOfTheSameTargetShareOneProbe) {
  Target.SetNtpRule(NtpReply({.Delay = 10ms}));
  Start();
  auto first = std::async(std::launch::async, [&] { return Ask(Port, ProbePath("m")); });
  std::this_thread::sleep_for(50ms);
  auto second = std::async(std::launch::async, [&] { return Ask(Port, ProbePath("m")); });
  const TReply a = first.get();
  const TReply b = second.get();
  EXPECT_THAT(a.Body, HasSubstr("ntpprobe_probe_success 1"));
  EXPECT_EQ(a.Body, b.Body);  // the same run, to its duration
  std::size_t ntpRequests = 0;
  for (const TReceivedRequest& request : Target.Requests()) {
    if ((request.Bytes.at(0) & 7) != 6) ++ntpRequests;
  }
  EXPECT_EQ(ntpRequests, 20u);
}

// A scrape that finds its target being probed (by its own module, which it joins, or by
// another, which it waits for) answers by its own deadline even when that probe's is later.
TEST_F(ServeHttp, AScrapeThatWaitsForAnotherProbeAnswersByItsOwnDeadline) {
  Target.SetNtpRule(Silence());
  for (const std::string module : {"slow", "m"}) {
    Start();
    auto first = std::async(std::launch::async, [&] { return Ask(Port, ProbePath("slow")); });
    std::this_thread::sleep_for(100ms);
    const auto start = TClock::now();
    // 0.3 s allowed, where the probe under way has 1 s.
    const TReply second =
        Ask(Port, ProbePath(module), "X-Prometheus-Scrape-Timeout-Seconds: 0.8\r\n");
    EXPECT_LT(SecondsSince(start), 0.3 + 0.1) << module;
    EXPECT_EQ(second.Status, 200);
    EXPECT_THAT(second.Body, HasSubstr("\nntpprobe_probe_success 0\n"));
    EXPECT_THAT(first.get().Body, HasSubstr("\nntpprobe_calls "));  // the first one's run
    EXPECT_THAT(
        Ask(Port, "/metrics").Body,
        HasSubstr("ntpprobe_exporter_scrapes_past_deadline_total{module=\"" + module + "\"} 1\n"));
    Service->StopProbes();
    EXPECT_THAT(LogText(), HasSubstr("had not finished by the scrape's deadline"));
    Server.reset();
    Service.reset();
    Log.str("");
  }
}

TEST_F(ServeHttp, BeyondTheProbeLimitA503ComesAtOnce) {
  Target.SetNtpRule(Silence());
  Start(1);
  auto busy = std::async(std::launch::async, [&] { return Ask(Port, ProbePath("slow")); });
  std::this_thread::sleep_for(200ms);
  const auto start = TClock::now();
  const TReply refused =
      Ask(Port, "/probe?target=127.0.0.4:" + std::to_string(Target.Port()) + "&module=m");
  EXPECT_LT(SecondsSince(start), 0.3);
  EXPECT_EQ(refused.Status, 503);
  EXPECT_THAT(refused.Body, HasSubstr("too many probes at once"));
  EXPECT_EQ(busy.get().Status, 200);
  EXPECT_THAT(Ask(Port, "/metrics").Body,
              HasSubstr("ntpprobe_exporter_scrapes_refused_total{reason=\"busy\"} 1\n"));
}

TEST_F(ServeHttp, BadRequestsGetOneLineSayingWhy) {
  Start(4, {"127.0.0.0/30"});
  const std::string port = std::to_string(Target.Port());
  const struct {
    std::string Path;
    int Status;
    std::string Line;
  } cases[] = {
      {"/probe?target=%zz&module=m", 400, "target %zz is not HOST"},
      {"/probe?target=127.0.0.3%&module=m", 400, "is not HOST"},
      {"/probe?target=&module=m", 400, "target is empty"},
      {"/probe?module=m", 400, "target is missing"},
      {"/probe?target=127.0.0.3&module=", 400, "module is empty"},
      {"/probe?target=127.0.0.3&module=nope", 400, "unknown module nope"},
      {"/probe?target=" + std::string(300, 'a') + "&module=m", 400, "target is longer than"},
      {"/probe?target=127.0.0.3&module=" + std::string(100, 'm'), 400, "module is longer than"},
      {"/probe?target=127%000.0.3&module=m", 400, "target holds control characters"},
      {"/probe?target=127.0.0.3%0d%0aX:%20y&module=m", 400, "target holds control characters"},
      {"/probe?target=127.0.0.3&module=m%1b[31m", 400, "module holds control characters"},
      {"/probe?target=127.0.0.9:" + port + "&module=m", 403, "is not allowed here"},
      {"/nothing", 404, "not found"},
  };
  for (const auto& c : cases) {
    const TReply reply = Ask(Port, c.Path);
    EXPECT_EQ(reply.Status, c.Status) << c.Path;
    EXPECT_THAT(reply.Body, HasSubstr(c.Line)) << c.Path;
    EXPECT_EQ(reply.Body.find('\n'), reply.Body.size() - 1) << c.Path << ": " << reply.Body;
  }
  EXPECT_EQ(Ask(Port, "/-/reload").Status, 405);
  EXPECT_EQ(Target.RequestCount(), 0u);
  EXPECT_THAT(LogText(),
              HasSubstr("level=warn msg=\"target not allowed\" module=m target=127.0.0.9"));
}

TEST_F(ServeHttp, OversizedRequestLinesAndHeadersAreRefused) {
  Start();
  // Just over 8 KiB (our limit) and far over (the library's own).
  for (const std::size_t size : {9000, 40000}) {
    EXPECT_EQ(Ask(Port, "/metrics?x=" + std::string(size, 'a')).Status, 414) << size;
    EXPECT_EQ(Ask(Port, "/metrics", "X-Big: " + std::string(size, 'b') + "\r\n").Status, 431)
        << size;
  }
  std::string many;
  for (int i = 0; i < 400; ++i)
    many += "X-H" + std::to_string(i) + ": " + std::string(20, 'c') + "\r\n";
  EXPECT_EQ(Ask(Port, "/metrics", many).Status, 431);
  EXPECT_EQ(Ask(Port, "/metrics", "X-Small: 1\r\n").Status, 200);
}

TEST_F(ServeHttp, ASlowClientIsCutOffAndHoldsNoProbeSlot) {
  Start(1);
  const int slow = Connect(Port);
  ASSERT_GE(slow, 0);
  const std::string request = "GET " + ProbePath("m") + " HTTP/1.1\r\n";
  const auto start = TClock::now();
  std::size_t sent = 0;
  bool closed = false;
  while (!closed && SecondsSince(start) < RequestArrivalSeconds + 5) {
    if (send(slow, request.data() + (sent++ % request.size()), 1, MSG_NOSIGNAL) != 1) break;
    pollfd wait{slow, POLLIN, 0};
    if (poll(&wait, 1, 1000) > 0) {
      char byte;
      closed = recv(slow, &byte, 1, 0) <= 0;
    }
    // Meanwhile a whole request is answered, with a probe: the slow one holds no slot.
    if (sent == 2) {
      EXPECT_THAT(Ask(Port, ProbePath("m")).Body, HasSubstr("probe_success 1"));
    }
  }
  close(slow);
  EXPECT_TRUE(closed);
  EXPECT_LT(SecondsSince(start), RequestArrivalSeconds + 2);
}

TEST_F(ServeHttp, IdleConnectionsAreCappedAndMetricsStillAnswered) {
  Start();
  std::vector<int> idle;
  for (int i = 0; i < 2000; ++i) {
    const int fd = Connect(Port, "127.0.0.5");
    if (fd >= 0) idle.push_back(fd);
  }
  const auto start = TClock::now();
  const TReply metrics = Ask(Port, "/metrics");
  EXPECT_LT(SecondsSince(start), 2);
  EXPECT_EQ(metrics.Status, 200);
  EXPECT_THAT(metrics.Body, HasSubstr("process_open_fds "));
  // The library closes those beyond its per-address cap at once.
  int refused = 0;
  for (const int fd : idle) {
    char byte;
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 0) > 0 && recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) ++refused;
    close(fd);
  }
  EXPECT_GE(refused, 2000 - static_cast<int>(MaxConnectionsPerAddress));
}

TEST_F(ServeHttp, AnInvalidNewConfigIsRefusedAndTheOldOneStays) {
  Start();
  WriteConfig("modules:\n  m: {calls: 9999}\n");
  const TReply refused = Ask(Port, "/-/reload", "", "POST");
  EXPECT_EQ(refused.Status, 500);
  EXPECT_THAT(LogText(), HasSubstr("level=error msg=\"config refused, the old one stays\""));
  EXPECT_THAT(LogText(), HasSubstr("modules.m.calls: 9999 is out of range 2..2500 (line 2"));
  EXPECT_THAT(Ask(Port, ProbePath("m")).Body, HasSubstr("ntpprobe_probe_success 1"));
  EXPECT_THAT(Ask(Port, "/metrics").Body,
              HasSubstr("ntpprobe_exporter_config_last_reload_successful 0\n"));

  WriteConfig(ModulesText("  added: {reference: 127.0.0.2, reference_port: " +
                          std::to_string(Reference.Port()) + ", calls: 5}\n"));
  EXPECT_EQ(Ask(Port, "/-/reload", "", "POST").Status, 200);
  EXPECT_THAT(Ask(Port, ProbePath("added")).Body, HasSubstr("ntpprobe_calls 5\n"));
}

}  // namespace
