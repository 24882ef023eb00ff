#pragma once
// The commands of ntpprobe-cli. Each writes its results to out and its errors to err
// and returns the process exit code.
#include <ostream>

#include "cli_options.h"
#include "clock_command.h"
#include "exit_codes.h"
#include "text_sinks.h"
#include "timestamp_run.h"
#include "udp_client.h"

// One run of `calls` calls (2..2500, the warm-up included), as the window's Go makes 2500.
void RunCalls(TTimestampTest& test, const std::string& reference, const std::string& server,
              int calls);

int RunCommand(const TRunOptions& options, std::ostream& out, std::ostream& err,
               const THostResolver& resolver = SystemResolver());

int VersionCommand(const TVersionOptions& options, std::ostream& out, std::ostream& err,
                   const THostResolver& resolver = SystemResolver());

// Prints one plugin status line on out and returns the plugin's exit code.
int CheckCommand(const TCheckOptions& options, std::ostream& out,
                 const THostResolver& resolver = SystemResolver());

// Parses the command line and runs the command; the whole program.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
