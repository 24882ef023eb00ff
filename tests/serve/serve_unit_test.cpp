// The exporter's readers of outside input: the modules file, a probe's query parameters and
// headers, and --allow-target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exporter_config.h"
#include "probe_request.h"
#include "target_allow_list.h"

namespace {

TEST(ExporterConfig, ReadsEveryKeyOfAModule) {
  const TExporterConfig config = ParseExporterConfig(R"(modules:
  plain: {reference: 127.0.0.1, calls: 32}
  full:
    reference: "[::1]:1123"
    calls: 2500
    port: 10123
    interleaved: true
    nts: {ca_file: /tmp/ca.pem, ke_port: 4461}
    nts_reference: true
    timeout: 1500ms
  minutes: {timeout: 1m, reference_port: 124}
)");
  ASSERT_EQ(config.Modules.size(), 3u);
  const TExporterModule& plain = config.Modules.at("plain");
  EXPECT_EQ(plain.Pair.Reference, "127.0.0.1");
  EXPECT_EQ(plain.Pair.Calls, 32);
  EXPECT_FALSE(plain.Pair.Interleaved);
  EXPECT_FALSE(plain.Pair.NtsServer);
  EXPECT_DOUBLE_EQ(plain.TimeoutSeconds, 10);
  const TExporterModule& full = config.Modules.at("full");
  EXPECT_EQ(full.Pair.Reference, "::1");
  EXPECT_EQ(full.Pair.ReferencePortOrDefault(), 1123);
  EXPECT_EQ(full.Pair.Calls, 2500);
  EXPECT_EQ(full.Pair.ServerPortOrDefault(), 10123);
  EXPECT_TRUE(full.Pair.Interleaved);
  EXPECT_TRUE(full.Pair.NtsServer);
  EXPECT_TRUE(full.Pair.NtsReference);
  EXPECT_EQ(full.Pair.NtsCaFile, "/tmp/ca.pem");
  EXPECT_EQ(full.Pair.NtsKePort, 4461);
  EXPECT_DOUBLE_EQ(full.TimeoutSeconds, 1.5);
  const TExporterModule& minutes = config.Modules.at("minutes");
  EXPECT_DOUBLE_EQ(minutes.TimeoutSeconds, 60);
  EXPECT_EQ(minutes.Pair.Reference, DefaultModuleReference);
  EXPECT_EQ(minutes.Pair.ReferencePortOrDefault(), 124);
  EXPECT_EQ(minutes.Pair.Calls, DefaultModuleCalls);
}

TEST(ExporterConfig, DefaultIsThirtyTwoPlainCallsToTheMachinesOwnServer) {
  const TExporterConfig config = DefaultExporterConfig();
  ASSERT_EQ(config.Modules.size(), 1u);
  const TExporterModule& module = config.Modules.at("default");
  EXPECT_EQ(module.Pair.Reference, "127.0.0.1");
  EXPECT_EQ(module.Pair.Calls, 32);
  EXPECT_FALSE(module.Pair.Interleaved || module.Pair.NtsServer || module.Pair.NtsReference);
}

TEST(ExporterConfig, MistakesNameTheKeyLineAndColumn) {
  const struct {
    const char* Text;
    const char* Message;
    int Line;
    int Column;
  } cases[] = {
      {"modules:\n  a: {calls: 3000}\n", "modules.a.calls: 3000 is out of range 2..2500", 2, 14},
      {"modules:\n  a: {calls: 1}\n", "modules.a.calls: 1 is out of range 2..2500", 2, 14},
      {"modules:\n  a: {calls: many}\n", "modules.a.calls: must be a whole number", 2, 14},
      {"modules:\n  a: {calls: [1, 2]}\n", "modules.a.calls: must be a whole number", 2, 14},
      {"modules:\n  a:\n    colls: 5\n", "modules.a.colls: unknown key", 3, 5},
      {"modules:\n  a: {port: 0}\n", "modules.a.port: 0 is out of range 1..65535", 2, 13},
      {"modules:\n  a: {interleaved: maybe}\n", "modules.a.interleaved: must be true or false", 2,
       20},
      {"modules:\n  a: {timeout: 0s}\n", "modules.a.timeout: 0s is out of range", 2, 16},
      {"modules:\n  a: {timeout: 10 s}\n", "modules.a.timeout: must be a duration", 2, 16},
      {"modules:\n  a: {reference: \"[::1\"}\n", "modules.a.reference: must be HOST", 2, 18},
      {"modules:\n  a: {nts: {ke_port: 70000}}\n", "modules.a.nts.ke_port: 70000 is out of range",
       2, 22},
      {"modules:\n  a: {nts: {ca: x}}\n", "modules.a.nts.ca: unknown key", 2, 13},
      {"modules:\n  a: {nts: {ke_port: 1}, nts_reference: {ke_port: 2}}\n",
       "modules.a.nts_reference.ke_port: differs", 2, 51},
      {"modules:\n  a: {calls: 5}\n  a: {calls: 6}\n", "modules.a: given twice", 3, 3},
      {"modules:\n  \"a b\": {}\n", "modules: a module's name must be", 2, 3},
      {"modules: {}\n", "modules: must name a module", 1, 10},
      {"module:\n  a: {}\n", ".module: unknown key", 1, 1},
      {"- just\n- a list\n", "the file must be a map", 1, 1},
      {"modules:\n  a: {calls: 5\n", "not YAML", 3, 1},
      {"\x01\x02\x03", "the file must be a map", 1, 1},
      {"modules: [a: {]", "not YAML", 1, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      ParseExporterConfig(c.Text);
      ADD_FAILURE() << "accepted";
    } catch (const EExporterConfig& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
      EXPECT_EQ(e.Line, c.Line) << e.what();
      EXPECT_EQ(e.Column, c.Column) << e.what();
    }
  }
}

TEST(ExporterConfig, HugeOrDeeplyNestedFilesAreRefusedWithoutACrash) {
  const std::string huge = "modules:\n  a: {calls: 5}\n#" + std::string(MaxConfigBytes, 'x');
  EXPECT_THROW(ParseExporterConfig(huge), EExporterConfig);
  for (const std::string& nested :
       {"modules: " + std::string(100000, '[') + std::string(100000, ']'),
        "modules: " + std::string(100000, '{'), std::string(50000, '-') + " x"}) {
    EXPECT_THROW(ParseExporterConfig(nested), EExporterConfig);
  }
  EXPECT_THROW(LoadExporterConfig("/nonexistent/modules.yml"), EExporterConfig);
}

std::vector<TQueryParameter> Query(
    std::initializer_list<std::pair<std::string, std::string>> list) {
  std::vector<TQueryParameter> query;
  for (const auto& [name, value] : list) query.push_back({name, value});
  return query;
}

TEST(ProbeRequest, ReadsTargetModuleAndDebug) {
  const TProbeRequest request =
      ParseProbeRequest(Query({{"target", "[::1]:1123"}, {"module", "nts"}, {"debug", "true"}}));
  EXPECT_EQ(request.Target, "[::1]:1123");
  EXPECT_EQ(request.Host, "::1");
  EXPECT_EQ(request.Port, 1123);
  EXPECT_EQ(request.Module, "nts");
  EXPECT_TRUE(request.Debug);
  const TProbeRequest plain = ParseProbeRequest(Query({{"target", "ntp1.example.net"}, {"x", ""}}));
  EXPECT_EQ(plain.Host, "ntp1.example.net");
  EXPECT_FALSE(plain.Port);
  EXPECT_EQ(plain.Module, "default");
  EXPECT_FALSE(plain.Debug);
}

TEST(ProbeRequest, RefusesWithOneLineSayingWhy) {
  const struct {
    std::vector<TQueryParameter> Query;
    const char* Why;
  } cases[] = {
      {Query({}), "target is missing"},
      {Query({{"module", "a"}}), "target is missing"},
      {Query({{"target", ""}}), "target is empty"},
      {Query({{"target", "a"}, {"module", ""}}), "module is empty"},
      {Query({{"target", "a"}, {"target", "b"}}), "target given twice"},
      {Query({{"target", std::string(256, 'a')}}), "target is longer than 255 bytes"},
      {Query({{"target", "a"}, {"module", std::string(65, 'm')}}), "module is longer than 64"},
      {Query({{"target", std::string("a\0b", 3)}}), "target holds control characters"},
      {Query({{"target", "a\nb"}}), "target holds control characters"},
      {Query({{"target", "a"}, {"module", "x\x7f"}}), "module holds control characters"},
      {Query({{"target", "%zz"}}), "target %zz is not HOST"},
      {Query({{"target", "a b"}}), "target a b is not HOST"},
      {Query({{"target", "host:99999"}}), "is not HOST"},
      {Query({{"target", "[::1"}}), "is not HOST"},
      {Query({{"target", "h\xc3\xa9"}}), "is not HOST"},
      {Query({{"target", "a"}, {"debug", "yes"}}), "debug must be true or false"},
  };
  for (const auto& c : cases) {
    try {
      ParseProbeRequest(c.Query);
      ADD_FAILURE() << c.Why << ": accepted";
    } catch (const EBadRequest& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.Why), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
      for (const char ch : what) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << what;
    }
  }
}

TEST(ProbeRequest, AcceptHeaderPicksTheFormatAsPrometheusAsks) {
  const struct {
    const char* Accept;
    TMetricsFormat Format;
  } cases[] = {
      {"application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;"
       "q=0.75,text/plain;version=0.0.4;q=0.5,*/*;q=0.1",
       TMetricsFormat::OpenMetrics100},
      {"application/openmetrics-text; version=1.0.0; charset=utf-8",
       TMetricsFormat::OpenMetrics100},
      {"APPLICATION/OpenMetrics-Text", TMetricsFormat::OpenMetrics100},
      {"text/plain;version=0.0.4;q=1,application/openmetrics-text;q=0.5", TMetricsFormat::Text004},
      {"application/openmetrics-text;version=0.0.1", TMetricsFormat::Text004},
      {"application/openmetrics-text;q=0", TMetricsFormat::Text004},
      {"", TMetricsFormat::Text004},
      {"*/*", TMetricsFormat::Text004},
      {";;,,=;q=;version", TMetricsFormat::Text004},
  };
  for (const auto& c : cases) EXPECT_EQ(NegotiateFormat(c.Accept), c.Format) << c.Accept;
}

TEST(ProbeRequest, DeadlineIsTheSmallerOfModuleAndScrapeTimeoutLessHalfASecond) {
  const std::string ten = "10", three = "3.5", tiny = "0.2", bad = "soon", negative = "-1";
  EXPECT_DOUBLE_EQ(ProbeSecondsAllowed(5, nullptr), 5);
  EXPECT_DOUBLE_EQ(ProbeSecondsAllowed(5, &ten), 5);
  EXPECT_DOUBLE_EQ(ProbeSecondsAllowed(5, &three), 3);
  EXPECT_DOUBLE_EQ(ProbeSecondsAllowed(5, &tiny), 0);
  EXPECT_DOUBLE_EQ(ProbeSecondsAllowed(5, &bad), 5);
  EXPECT_DOUBLE_EQ(ProbeSecondsAllowed(5, &negative), 5);
}

TEST(TargetAllowList, HostsAddressesAndBlocks) {
  TTargetAllowList list;
  EXPECT_TRUE(list.Allows("anything.example"));
  for (const char* entry :
       {"ntp1.example.net", "192.0.2.7", "10.1.0.0/16", "2001:db8::/32", "[::1]", "127.0.0.0/8"}) {
    list.Add(entry);
  }
  const struct {
    const char* Host;
    bool Allowed;
  } cases[] = {
      {"ntp1.example.net", true},
      {"NTP1.Example.Net", true},
      {"ntp2.example.net", false},
      {"192.0.2.7", true},
      {"192.0.2.8", false},
      {"10.1.255.3", true},
      {"10.2.0.1", false},
      {"2001:db8:1::5", true},
      {"2001:db9::5", false},
      {"::1", true},
      {"::2", false},
      {"127.9.9.9", true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(list.Allows(c.Host), c.Allowed) << c.Host;
  for (const char* bad : {"10.0.0.0/33", "::/129", "a b", "host/8", "", "10.0.0.0/x"}) {
    EXPECT_THROW(TTargetAllowList().Add(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
