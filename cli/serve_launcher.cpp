// ntpprobe-cli serve without the exporter linked in: the same command line, run by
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

namespace {

std::vector<std::string> ServeArguments(const std::string& program, const TServeOptions& options) {
  std::vector<std::string> arguments{program, "serve"};
  const auto add = [&](const char* name, const std::string& value) {
    if (value.empty()) return;
    arguments.push_back(name);
    arguments.push_back(value);
  };
  add("--listen", options.Listen);
  add("--config", options.ConfigPath);
  add("--check-config", options.CheckConfigPath);
  add("--max-concurrent-probes", std::to_string(options.MaxConcurrentProbes));
  for (const std::string& target : options.AllowTargets) add("--allow-target", target);
  return arguments;
}

}  // namespace

int ServeCommand(const TServeOptions& options, std::ostream& out, std::ostream& err) {
  if (ServeInProcess) return ServeInProcess(options, out, err);
  const std::string program =
      FindBesideExecutable({"ntpprobe-serve", NTPPROBE_SERVE_PROGRAM_DIR "/ntpprobe-serve"});
  if (program.empty()) {
    err << ErrorMessagePrefix
        << "serve needs the program ntpprobe-serve, which the package ntpprobe-cli installs\n";
    return ExitRuntimeError;
  }
  std::vector<std::string> arguments = ServeArguments(program, options);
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
