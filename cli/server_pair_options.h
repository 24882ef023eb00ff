#pragma once
// The options that name a reference server and a test server and how to ask them, shared by
// the commands that run the timestamp test (run, check): one option group, added by one call.
#include <optional>
#include <string>

#include "nts_link.h"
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
  int Calls = SampleCount;    // the warm-up call included
  bool Interleaved = false;   // the test server asked with interleaved pairs
  bool NtsServer = false;     // the test server asked with NTS
  bool NtsReference = false;  // the reference server asked with NTS
  std::string NtsCaFile;      // empty: the system's trust store
  int NtsKePort = NtsKeDefaultPort;

  int ReferencePortOrDefault() const { return ReferencePort.value_or(Port); }
  int ServerPortOrDefault() const { return ServerPort.value_or(Port); }
};

// Adds REFERENCE, SERVER, --port, --calls, --interleaved and the NTS options to command; a
// server's ":PORT" is split off while the command line is parsed. In a build without NTS the
// NTS options are bad usage.
void AddServerPairOptions(CLI::App& command, TServerPairOptions& pair);
