#pragma once
// One server on the command line: a positional HOST, HOST:PORT, [IPV6] or [IPV6]:PORT, and the
// --port that applies to a server given without one.
#include <optional>

#include <CLI/CLI.hpp>

// Checks a server argument; when it is good, leaves the host text in the option's value and
// its port, if it has one, in port.
CLI::Validator ServerForm(std::optional<int>& port);

// --port, 1 to 65535, into port (whose value is the default shown in --help).
void AddPortOption(CLI::App& command, int& port);
