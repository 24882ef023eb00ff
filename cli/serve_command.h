#pragma once
// ntpprobe-cli serve: the Prometheus multi-target exporter, and --check-config for its
// modules file. Linux only: the Windows build answers with one line and exit 2. The exporter
// runs in the program ntpprobe-serve, which alone links the HTTP side (libmicrohttpd, and
// through it GnuTLS): ntpprobe-cli serve replaces itself with it, so that no other command
// loads those libraries.
#include <ostream>
#include <string>
#include <vector>

struct TServeOptions {
  std::string Listen;  // empty: loopback on the default port
  std::string ConfigPath;
  std::string CheckConfigPath;  // given: check this file and exit
  int MaxConcurrentProbes = 4;
  std::vector<std::string> AllowTargets;
  // The command line's words after "serve", as given: ntpprobe-serve is run with them.
  std::vector<std::string> Arguments;
};

// Runs the exporter in this process when it links it (ServeInProcess), else executes
// ntpprobe-serve with the same options; returns only when that cannot start.
int ServeCommand(const TServeOptions& options, std::ostream& out, std::ostream& err);

// The exporter itself: runs until SIGINT or SIGTERM; SIGHUP reloads the modules file. Logs go
// to err. Defined only in a program that links the exporter.
[[gnu::weak]] int ServeInProcess(const TServeOptions& options, std::ostream& out,
                                 std::ostream& err);
