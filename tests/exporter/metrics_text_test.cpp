// The metrics writer: both exposition formats, names by type, and label values from outside
// escaped so that the file stays parseable and printable.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "metrics_text.h"

namespace {

TMetricFamilies OneOfEachType() {
  TMetricFamilies families;
  AddFamily(families, "ntpprobe_probe_success", TMetricType::Gauge, "Whether it worked.").Add(1);
  AddFamily(families, "ntpprobe_probes", TMetricType::Counter, "Probes made.")
      .Add(3, {{"module", "plain"}, {"result", "success"}})
      .Add(1, {{"module", "nts"}, {"result", "failure"}});
  AddFamily(families, "ntpprobe_server", TMetricType::Info, "The server.")
      .Add(0, {{"server", "test"}, {"version", "ntpd 4.2.8"}});
  AddFamily(families, "ntpprobe_unused", TMetricType::Gauge, "No samples: left out.");
  return families;
}

TEST(MetricsTextTest, Text004NamesFamiliesByTheirSamples) {
  EXPECT_EQ(MetricsText(OneOfEachType(), TMetricsFormat::Text004),
            "# HELP ntpprobe_probe_success Whether it worked.\n"
            "# TYPE ntpprobe_probe_success gauge\n"
            "ntpprobe_probe_success 1\n"
            "# HELP ntpprobe_probes_total Probes made.\n"
            "# TYPE ntpprobe_probes_total counter\n"
            "ntpprobe_probes_total{module=\"plain\",result=\"success\"} 3\n"
            "ntpprobe_probes_total{module=\"nts\",result=\"failure\"} 1\n"
            "# HELP ntpprobe_server_info The server.\n"
            "# TYPE ntpprobe_server_info gauge\n"
            "ntpprobe_server_info{server=\"test\",version=\"ntpd 4.2.8\"} 1\n");
}

TEST(MetricsTextTest, OpenMetricsNamesFamiliesWithoutSuffixAndEndsWithEof) {
  EXPECT_EQ(MetricsText(OneOfEachType(), TMetricsFormat::OpenMetrics100),
            "# HELP ntpprobe_probe_success Whether it worked.\n"
            "# TYPE ntpprobe_probe_success gauge\n"
            "ntpprobe_probe_success 1\n"
            "# HELP ntpprobe_probes Probes made.\n"
            "# TYPE ntpprobe_probes counter\n"
            "ntpprobe_probes_total{module=\"plain\",result=\"success\"} 3\n"
            "ntpprobe_probes_total{module=\"nts\",result=\"failure\"} 1\n"
            "# HELP ntpprobe_server The server.\n"
            "# TYPE ntpprobe_server info\n"
            "ntpprobe_server_info{server=\"test\",version=\"ntpd 4.2.8\"} 1\n"
            "# EOF\n");
  EXPECT_EQ(MetricsText({}, TMetricsFormat::OpenMetrics100), "# EOF\n");
  EXPECT_EQ(MetricsText({}, TMetricsFormat::Text004), "");
}

TEST(MetricsTextTest, EscapesLabelValuesFromOutside) {
  const struct {
    std::string Value;
    std::string Escaped;
  } cases[] = {
      {"ntpd 4.2.8p15", "ntpd 4.2.8p15"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\ntp\\", "C:\\\\ntp\\\\"},
      {"line one\nline two\n", "line one\\nline two\\n"},
      {"\xEF\xBF\xBD kept", "\xEF\xBF\xBD kept"},  // U+FFFD as it came
      {"bad \xC3 byte", "bad \xEF\xBF\xBD byte"},  // not UTF-8
      {"esc \x1B[2J tab\t cr\r", "esc \xEF\xBF\xBD[2J tab\xEF\xBF\xBD cr\xEF\xBF\xBD"},
      {std::string("nul\0in", 6), "nul\xEF\xBF\xBDin"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapedLabelValue(c.Value), c.Escaped) << c.Value;
  }
  // The same in both formats, in place.
  TMetricFamilies families;
  AddFamily(families, "ntpprobe_server", TMetricType::Info, "The server.")
      .Add(1, {{"version", "a\"b\\c\nd\xEF\xBF\xBD"}});
  for (const TMetricsFormat format : {TMetricsFormat::Text004, TMetricsFormat::OpenMetrics100}) {
    EXPECT_NE(MetricsText(families, format)
                  .find("ntpprobe_server_info{version=\"a\\\"b\\\\c\\nd\xEF\xBF\xBD\"} 1\n"),
              std::string::npos);
  }
}

TEST(MetricsTextTest, WritesValuesAsPrometheusReadsThem) {
  const struct {
    double Value;
    const char* Text;
  } cases[] = {
      {0, "0"},
      {42, "42"},
      {-3, "-3"},
      {4.17e-5, "4.17e-05"},
      {0.000123456789, "0.000123456789"},
      {1781222400, "1781222400"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) {
    TMetricFamilies families;
    AddFamily(families, "x", TMetricType::Gauge, "x.").Add(c.Value);
    EXPECT_EQ(MetricsText(families, TMetricsFormat::Text004),
              std::string("# HELP x x.\n# TYPE x gauge\nx ") + c.Text + "\n");
  }
}

TEST(MetricsTextTest, EscapesHelpAsEachFormatAsks) {
  TMetricFamilies families;
  AddFamily(families, "x", TMetricType::Gauge, "a \\ b \"c\"\nd").Add(1);
  const auto helpLine = [&](TMetricsFormat format) {
    const std::string text = MetricsText(families, format);
    return text.substr(0, text.find('\n'));
  };
  EXPECT_EQ(helpLine(TMetricsFormat::Text004), "# HELP x a \\\\ b \"c\"\\nd");
  EXPECT_EQ(helpLine(TMetricsFormat::OpenMetrics100), "# HELP x a \\\\ b \\\"c\\\"\\nd");
}

TEST(MetricsTextTest, ContentTypes) {
  EXPECT_STREQ(MetricsContentType(TMetricsFormat::Text004),
               "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_STREQ(MetricsContentType(TMetricsFormat::OpenMetrics100),
               "application/openmetrics-text; version=1.0.0; charset=utf-8");
}

}  // namespace
