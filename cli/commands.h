#pragma once
// The three commands of ntpprobe-cli. Each writes its results to out and its errors to err
// and returns the process exit code.
#include <ostream>

#include "cli_options.h"
#include "clock_sequence.h"
#include "exit_codes.h"
#include "text_sinks.h"
#include "udp_client.h"

int RunCommand(const TRunOptions& options, std::ostream& out, std::ostream& err,
               const TIPv4Resolver& resolver = SystemResolver());

int VersionCommand(const TVersionOptions& options, std::ostream& out, std::ostream& err,
                   const TIPv4Resolver& resolver = SystemResolver());

// Prints the lines of the window's diagnostics list as they come; 0 on a pass, 3 when the
// clock stepped backwards.
template <typename TClock>
int ClockSequenceCommand(TClock& clock, std::ostream& out) {
  TStreamDiagnostics lines(out);
  return ClockSequenceExitCode(ClockSequenceTest(clock, lines, TextLocale{}));
}

// Parses the command line and runs the command; the whole program.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
