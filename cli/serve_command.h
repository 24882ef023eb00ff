#pragma once
// ntpprobe-cli serve: the Prometheus multi-target exporter, and --check-config for its
// modules file. Linux only: the Windows build answers with one line and exit 2.
#include <ostream>
#include <string>
#include <vector>

struct TServeOptions {
  std::string Listen;  // empty: loopback on the default port
  std::string ConfigPath;
  std::string CheckConfigPath;  // given: check this file and exit
  int MaxConcurrentProbes = 4;
  std::vector<std::string> AllowTargets;
};

// Runs until SIGINT or SIGTERM; SIGHUP reloads the modules file. Logs go to err.
int ServeCommand(const TServeOptions& options, std::ostream& out, std::ostream& err);
