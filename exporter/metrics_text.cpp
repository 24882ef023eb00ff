#include "metrics_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "printable_text.h"

namespace {

// HELP text: 0.0.4 escapes '\' and line breaks; OpenMetrics also '"'.
std::string EscapedHelp(const std::string& help, TMetricsFormat format) {
  std::string text;
  for (const char c : help) {
    if (c == '\\') {
      text += "\\\\";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '"' && format == TMetricsFormat::OpenMetrics100) {
      text += "\\\"";
    } else {
      text += c;
    }
  }
  return text;
}

std::string ValueText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

const char* TypeWord(TMetricType type, TMetricsFormat format) {
  switch (type) {
    case TMetricType::Counter:
      return "counter";
    case TMetricType::Info:
      return format == TMetricsFormat::OpenMetrics100 ? "info" : "gauge";
    case TMetricType::Gauge:
      break;
  }
  return "gauge";
}

const char* SampleSuffix(TMetricType type) {
  switch (type) {
    case TMetricType::Counter:
      return "_total";
    case TMetricType::Info:
      return "_info";
    case TMetricType::Gauge:
      break;
  }
  return "";
}

std::string LabelsText(const std::vector<TMetricLabel>& labels) {
  if (labels.empty()) return "";
  std::string text = "{";
  for (const TMetricLabel& label : labels) {
    if (text.size() > 1) text += ',';
    text += label.Name + "=\"" + EscapedLabelValue(label.Value) + '"';
  }
  return text + '}';
}

}  // namespace

std::string EscapedLabelValue(const std::string& value) {
  // Each line made printable on its own; the line breaks between them escaped.
  std::string text;
  std::string_view rest = value;
  while (true) {
    const std::size_t lineEnd = rest.find('\n');
    for (const char c : PrintableText(rest.substr(0, lineEnd))) {
      if (c == '\\' || c == '"') text += '\\';
      text += c;
    }
    if (lineEnd == std::string_view::npos) break;
    text += "\\n";
    rest.remove_prefix(lineEnd + 1);
  }
  return text;
}

std::string MetricsText(const TMetricFamilies& families, TMetricsFormat format) {
  const bool openMetrics = format == TMetricsFormat::OpenMetrics100;
  std::string text;
  for (const TMetricFamily& family : families) {
    if (family.Samples.empty()) continue;
    const std::string sampleName = family.Name + SampleSuffix(family.Type);
    // 0.0.4 names the family by its samples' name; OpenMetrics by the family's own.
    const std::string& familyName = openMetrics ? family.Name : sampleName;
    text += "# HELP " + familyName + ' ' + EscapedHelp(family.Help, format) + '\n';
    text += "# TYPE " + familyName + ' ' + TypeWord(family.Type, format) + '\n';
    for (const TMetricSample& sample : family.Samples) {
      const double value = family.Type == TMetricType::Info ? 1 : sample.Value;
      text += sampleName + LabelsText(sample.Labels) + ' ' + ValueText(value) + '\n';
    }
  }
  if (openMetrics) text += "# EOF\n";
  return text;
}

const char* MetricsContentType(TMetricsFormat format) {
  return format == TMetricsFormat::OpenMetrics100
             ? "application/openmetrics-text; version=1.0.0; charset=utf-8"
             : "text/plain; version=0.0.4; charset=utf-8";
}
