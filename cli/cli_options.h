#pragma once
// The command line of ntpprobe-cli: the commands run, version and clock-sequence with their
// options, parsed with CLI11. Help and --version are answered here.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "check_report.h"
#include "clock_sequence.h"
#include "serve_command.h"
#include "server_pair_options.h"
#include "threshold_range.h"

enum class TCommand { Run, Version, ClockSequence, Check, Serve, Load };

struct TRunOptions : TServerPairOptions {
  bool Json = false;
  std::string CsvPath;
  std::string PngPath;
  std::string MetricsPath;
  bool Quiet = false;
};

struct TVersionOptions {
  std::string Host;
  int Port = TUdpClient::DefaultPort;
  bool Json = false;
};

struct TClockSequenceOptions {
  std::string Clock = "realtime";  // a clock name or "all"
  int Threads = 0;                 // 0: the single-thread loop
  bool AllCpus = false;
  std::int32_t Readings = ClockSequenceReadings;
  bool Json = false;
};

struct TCheckOptions : TServerPairOptions {
  TCheckThresholds Thresholds;
  std::string MetricsPath;
};

// The load ramp's options as typed: the numbers are read, and judged, by the command.
struct TLoadOptions {
  std::string Server;
  int Port = TUdpClient::DefaultPort;
  std::string Rates = "1000:64000";
  std::string Factor = "2";
  std::string Step = "2";
  std::string Sources = "256";
  std::string MaxLoss = "20";
  bool Interleaved = false;
  bool AllowPublic = false;
  bool Json = false;
  std::string CsvPath;
  std::string PngPath;
  std::string MetricsPath;
  bool Quiet = false;
};

struct TCliOptions {
  TCommand Command = TCommand::Run;
  TRunOptions Run;
  TVersionOptions Version;
  TClockSequenceOptions ClockSequence;
  TCheckOptions Check;
  TServeOptions Serve;
  TLoadOptions Load;
};

struct TParseOutcome {
  std::optional<TCliOptions> Options;  // none when parsing already ended the program
  int ExitCode = 0;                    // 0 after help or --version, 2 after bad usage (3 for check)
};

TParseOutcome ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                               std::ostream& err);
