// serve on a system without the exporter (Windows): one line, bad usage.
#include "commands.h"
#include "serve_command.h"

int ServeCommand(const TServeOptions&, std::ostream&, std::ostream& err) {
  err << ErrorMessagePrefix << "serve is not available in this build (Linux only)\n";
  return ExitBadUsage;
}
