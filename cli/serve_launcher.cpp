// ntpprobe-cli serve without the exporter linked in: the same command line, as given, run by
// ntpprobe-serve (beside the program in a build, in the package's private folder when
// installed) in place of this process, so that its process ID and signals stay the caller's.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "serve_command.h"
#include "shared_module.h"

int ServeCommand(const TServeOptions& options, std::ostream& out, std::ostream& err) {
  if (ServeInProcess) return ServeInProcess(options, out, err);
  const std::string program =
      FindBesideExecutable({"ntpprobe-serve", NTPPROBE_SERVE_PROGRAM_DIR "/ntpprobe-serve"});
  if (program.empty()) {
    err << ErrorMessagePrefix
        << "serve needs the program ntpprobe-serve, which the package ntpprobe-cli installs\n";
    return ExitRuntimeError;
  }
  std::vector<std::string> arguments{program, "serve"};
  arguments.insert(arguments.end(), options.Arguments.begin(), options.Arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  out.flush();
  err.flush();
  std::cout.flush();
  execv(program.c_str(), argv.data());
  err << ErrorMessagePrefix << "cannot start " << program << ": " << std::strerror(errno) << '\n';
  return ExitRuntimeError;
}
