#pragma once
// The options that name a reference server and a test server and how to ask them, shared by
// the commands that run the timestamp test (run, check): one option group, added by one call.
#include "pair_run_options.h"

namespace CLI {
class App;
}

// Adds REFERENCE, SERVER, --port, --calls, --interleaved and the NTS options to command; a
// server's ":PORT" is split off while the command line is parsed. In a build without NTS the
// NTS options are bad usage.
void AddServerPairOptions(CLI::App& command, TServerPairOptions& pair);
