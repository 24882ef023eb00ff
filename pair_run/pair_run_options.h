#pragma once
// What a run of the timestamp test asks of a server pair: the reference server and the test
// server, their ports, the calls, and how each server is asked (interleaved pairs, NTS). The
// command line fills it from its options; the exporter from a module and a target.
#include <optional>
#include <string>

#include "nts_link.h"
#include "run_analysis.h"
#include "udp_client.h"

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
