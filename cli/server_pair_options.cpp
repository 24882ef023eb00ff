#include "server_pair_options.h"

#include <CLI/CLI.hpp>

#include "server_option.h"

void AddServerPairOptions(CLI::App& command, TServerPairOptions& pair) {
  command
      .add_option("REFERENCE", pair.Reference,
                  "Reference server: host name, IPv4 or IPv6 address; HOST:PORT, [IPV6]:PORT")
      ->required()
      ->transform(ServerForm(pair.ReferencePort));
  command.add_option("SERVER", pair.Server, "Test server, in the same forms")
      ->required()
      ->transform(ServerForm(pair.ServerPort));
  AddPortOption(command, pair.Port);
  command
      .add_option("--calls", pair.Calls,
                  "Calls to each server, the warm-up call included (fewer for a shorter run)")
      ->check(CLI::Range(2, SampleCount))
      ->capture_default_str();
  command.add_flag("--interleaved", pair.Interleaved,
                   "Ask the test server with interleaved pairs (RFC 9769) and report its transmit "
                   "timestamp error per reply; doubles the requests to the test server");
}
