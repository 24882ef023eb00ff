#pragma once
// The exporter's modules file, in the shape of blackbox_exporter's: a map `modules` from a
// module's name to how a probe of a target runs (the reference server, calls, ports,
// interleaved pairs, NTS for either server, and the probe's timeout). Read with yaml-cpp;
// every mistake (not YAML, an unknown key, a wrong type, a value out of range) is one
// EExporterConfig that names the key, line and column.
#include <map>
#include <stdexcept>
#include <string>

#include "pair_run_options.h"

inline constexpr int DefaultModuleCalls = 32;
inline constexpr double DefaultModuleTimeoutSeconds = 10;
inline constexpr double MaxModuleTimeoutSeconds = 600;
inline constexpr const char* DefaultModuleName = "default";
inline constexpr const char* DefaultModuleReference = "127.0.0.1";
// A modules file is a few lines: a larger one is refused before it is parsed.
inline constexpr std::size_t MaxConfigBytes = 1 << 20;

struct TExporterModule {
  TServerPairOptions Pair;  // everything but the test server, which the target names
  double TimeoutSeconds = DefaultModuleTimeoutSeconds;
};

struct TExporterConfig {
  std::map<std::string, TExporterModule> Modules;
};

class EExporterConfig : public std::runtime_error {
 public:
  // line and column from 1; 0 when the error has no place in the file.
  EExporterConfig(const std::string& message, int line, int column);
  int Line;
  int Column;
};

// One module "default": 32 plain calls, the reference 127.0.0.1; for serve without --config.
TExporterConfig DefaultExporterConfig();

// The modules of a file's text; throws EExporterConfig.
TExporterConfig ParseExporterConfig(const std::string& text);

// Reads and parses a file; throws EExporterConfig (a file that cannot be read too).
TExporterConfig LoadExporterConfig(const std::string& path);
