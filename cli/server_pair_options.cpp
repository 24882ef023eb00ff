#include "server_pair_options.h"

#include <CLI/CLI.hpp>

#include "build_features.h"
#include "server_option.h"

namespace {

// In a build without NTS, giving an NTS option is bad usage: one line that says why.
CLI::Option* NtsOnly(CLI::Option* option) {
  if (BuildHasNts) return option;
  return option->check(CLI::Validator(
      [](const std::string&) { return std::string("this build of ntpprobe-cli has no NTS"); }, ""));
}

}  // namespace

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
  NtsOnly(command.add_flag("--nts", pair.NtsServer,
                           "Ask the test server with NTS (RFC 8915): a key exchange, then every "
                           "request sealed and only authenticated replies taken; a NAK or lost "
                           "replies bring a fresh key exchange, at most one per second of the "
                           "run and 16 per run, after which calls without a cookie are not "
                           "sent"));
  NtsOnly(command.add_flag("--nts-reference", pair.NtsReference,
                           "Ask the reference server with NTS as well"));
  NtsOnly(command
              .add_option("--nts-ca", pair.NtsCaFile,
                          "PEM file of the authorities that the NTS servers' certificates "
                          "must chain to (default: the system's trust store)")
              ->check(CLI::ExistingFile));
  NtsOnly(command.add_option("--nts-ke-port", pair.NtsKePort, "NTS key exchange port (TCP)")
              ->check(CLI::Range(1, 65535))
              ->capture_default_str());
}
