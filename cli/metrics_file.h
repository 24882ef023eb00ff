#pragma once
// --metrics FILE of run and check: the run's metrics (run_metrics.h) in the text format 0.0.4
// that node_exporter's textfile collector reads; the commands write it whole or not at all
// (output_file.h), so that the collector never reads half a file.
#include <string>

#include "run_result.h"

namespace CLI {
class App;
}

// Adds --metrics FILE to command.
void AddMetricsOption(CLI::App& command, std::string& path);

// The file's contents.
std::string MetricsFileText(const TRunResult& result);
