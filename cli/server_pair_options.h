#pragma once
// The options that name a reference server and a test server and how to ask them, shared by
// the commands that run the timestamp test (run, check): one option group, added by one call.
#include <optional>
#include <string>

#include "run_analysis.h"
#include "udp_client.h"

namespace CLI {
class App;
}

struct TServerPairOptions {
  std::string Reference;  // host text only; a port given with it goes to ReferencePort
  std::string Server;
  int Port = TUdpClient::DefaultPort;  // the port of a server that carries none
  std::optional<int> ReferencePort;
  std::optional<int> ServerPort;
  int Calls = SampleCount;   // the warm-up call included
  bool Interleaved = false;  // the test server asked with interleaved pairs

  int ReferencePortOrDefault() const { return ReferencePort.value_or(Port); }
  int ServerPortOrDefault() const { return ServerPort.value_or(Port); }
};

// Adds REFERENCE, SERVER, --port, --calls and --interleaved to command; a server's ":PORT" is
// split off while the command line is parsed.
void AddServerPairOptions(CLI::App& command, TServerPairOptions& pair);
