#include "metrics_file.h"

#include <CLI/CLI.hpp>

#include "metrics_text.h"
#include "run_metrics.h"

void AddMetricsOption(CLI::App& command, std::string& path) {
  command
      .add_option("--metrics", path,
                  "Write the run's metrics for Prometheus (text format 0.0.4, as node_exporter's "
                  "textfile collector reads it), also after a failed run")
      ->type_name("FILE");
}

std::string MetricsFileText(const TRunResult& result) {
  return MetricsText(RunMetrics(result), TMetricsFormat::Text004);
}
