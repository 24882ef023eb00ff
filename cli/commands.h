#pragma once
// The commands of ntpprobe-cli, one file each. Each writes its results to out and its errors
// to err and returns the process exit code.
#include <ostream>

#include "cli_options.h"
#include "clock_command.h"
#include "exit_codes.h"
#include "udp_client.h"

// Error messages begin with the program's name, as command-line tools' do.
inline constexpr const char* ErrorMessagePrefix = "ntpprobe-cli: ";

int RunCommand(const TRunOptions& options, std::ostream& out, std::ostream& err,
               const THostResolver& resolver = SystemResolver());

int VersionCommand(const TVersionOptions& options, std::ostream& out, std::ostream& err,
                   const THostResolver& resolver = SystemResolver());

// Prints one plugin status line on out and returns the plugin's exit code.
int CheckCommand(const TCheckOptions& options, std::ostream& out,
                 const THostResolver& resolver = SystemResolver());

// Reports the steps made also when Ctrl-C or a socket error ends the ramp.
int LoadCommand(const TLoadOptions& options, std::ostream& out, std::ostream& err,
                const THostResolver& resolver = SystemResolver());

// Parses the command line and runs the command; the whole program.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
