#pragma once
// Metrics as the Prometheus data model has them, before they are written: families of one
// type with a help text, each holding samples told apart by their labels. Built by
// run_metrics.h (a run's figures) and by the exporter for its own figures; written by
// metrics_text.h in either exposition format.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

enum class TMetricType {
  Gauge,
  Counter,  // the samples get the suffix _total
  Info,     // text in labels; the samples get the suffix _info and the value 1
};

struct TMetricLabel {
  std::string Name;   // [a-zA-Z_][a-zA-Z0-9_]*, our own
  std::string Value;  // any text, from outside too: the writer escapes it
};

struct TMetricSample {
  std::vector<TMetricLabel> Labels;
  double Value = 0;
};

struct TMetricFamily {
  // The family's name, without _total (a counter) or _info (an info metric):
  // "ntpprobe_probe_success", "ntpprobe_probes" (counter), "ntpprobe_server" (info).
  std::string Name;
  TMetricType Type = TMetricType::Gauge;
  std::string Help;  // one sentence of our own
  std::vector<TMetricSample> Samples;

  // Appends a sample; returns the family, so that samples can be chained.
  TMetricFamily& Add(double value, std::vector<TMetricLabel> labels = {}) {
    Samples.push_back({std::move(labels), value});
    return *this;
  }
};

// Families in the order they are written; one name at most once.
using TMetricFamilies = std::vector<TMetricFamily>;

// Appends a family with no samples yet and returns it (valid until the next append).
inline TMetricFamily& AddFamily(TMetricFamilies& families, std::string name, TMetricType type,
                                std::string help) {
  families.push_back({std::move(name), type, std::move(help), {}});
  return families.back();
}
