#pragma once
// The commands of ntpprobe-cli. Each writes its results to out and its errors to err
// and returns the process exit code.
#include <ostream>

#include "cli_options.h"
#include "clock_command.h"
#include "exit_codes.h"
#include "text_sinks.h"
#include "udp_client.h"

int RunCommand(const TRunOptions& options, std::ostream& out, std::ostream& err,
               const THostResolver& resolver = SystemResolver());

int VersionCommand(const TVersionOptions& options, std::ostream& out, std::ostream& err,
                   const THostResolver& resolver = SystemResolver());

// Parses the command line and runs the command; the whole program.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
