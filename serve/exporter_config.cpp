#include "exporter_config.h"

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <set>

#include "printable_text.h"
#include "server_argument.h"

namespace {

using TKeyReader = std::function<void(const YAML::Node&, const std::string& key)>;

[[noreturn]] void Fail(const YAML::Node& node, const std::string& message) {
  const YAML::Mark mark = node.Mark();
  throw EExporterConfig(message, mark.line + 1, mark.column + 1);
}

void RequireScalar(const YAML::Node& node, const std::string& key, const char* what) {
  if (!node.IsScalar()) Fail(node, key + ": must be " + what);
}

int ReadInt(const YAML::Node& node, const std::string& key, int low, int high) {
  RequireScalar(node, key, "a whole number");
  const std::string& text = node.Scalar();
  long long value = 0;
  std::size_t used = 0;
  try {
    value = std::stoll(text, &used, 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size()) Fail(node, key + ": must be a whole number");
  if (value < low || value > high) {
    Fail(node, key + ": " + std::to_string(value) + " is out of range " + std::to_string(low) +
                   ".." + std::to_string(high));
  }
  return static_cast<int>(value);
}

bool ReadBool(const YAML::Node& node, const std::string& key) {
  RequireScalar(node, key, "true or false");
  bool value = false;
  if (!YAML::convert<bool>::decode(node, value)) Fail(node, key + ": must be true or false");
  return value;
}

std::string ReadText(const YAML::Node& node, const std::string& key) {
  RequireScalar(node, key, "a text");
  if (node.Scalar().empty()) Fail(node, key + ": must not be empty");
  return node.Scalar();
}

// Seconds as Prometheus writes a duration ("10s", "1.5s", "500ms", "1m") or a bare number.
double ReadDuration(const YAML::Node& node, const std::string& key) {
  RequireScalar(node, key, "a duration such as 10s or 500ms");
  const std::string& text = node.Scalar();
  double number = 0;
  std::size_t used = 0;
  try {
    number = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  const std::string unit = used == 0 ? "" : text.substr(used);
  double scale = 0;
  if (unit.empty() || unit == "s") scale = 1;
  if (unit == "ms") scale = 0.001;
  if (unit == "m") scale = 60;
  if (used == 0 || scale == 0 || !std::isfinite(number)) {
    Fail(node, key + ": must be a duration such as 10s or 500ms");
  }
  const double seconds = number * scale;
  if (seconds <= 0 || seconds > MaxModuleTimeoutSeconds) {
    Fail(node, key + ": " + PrintableText(text) + " is out of range (above 0, at most 10m)");
  }
  return seconds;
}

// Calls reader for each key of a map, refusing keys it does not know and keys given twice.
void ReadMap(const YAML::Node& node, const std::string& where, const std::set<std::string>& known,
             const TKeyReader& reader) {
  if (!node.IsMap()) Fail(node, where + ": must be a map of keys");
  std::set<std::string> seen;
  for (const auto& entry : node) {
    const YAML::Node& keyNode = entry.first;
    if (!keyNode.IsScalar()) Fail(keyNode, where + ": a key must be a name");
    const std::string key = keyNode.Scalar();
    const std::string path = where + "." + PrintableText(key);
    if (!known.contains(key)) Fail(keyNode, path + ": unknown key");
    if (!seen.insert(key).second) Fail(keyNode, path + ": given twice");
    reader(entry.second, path);
  }
}

// nts or nts_reference: true/false, or a map with the CA file and key-exchange port, which
// serve both servers: a value given in both must agree.
bool ReadNts(const YAML::Node& node, const std::string& key, TServerPairOptions& pair,
             std::set<std::string>& given) {
  if (node.IsScalar()) return ReadBool(node, key);
  ReadMap(node, key, {"ca_file", "ke_port"}, [&](const YAML::Node& value, const std::string& path) {
    if (path.ends_with(".ca_file")) {
      const std::string file = ReadText(value, path);
      if (given.contains("ca_file") && file != pair.NtsCaFile) {
        Fail(value, path + ": differs from the other server's (one CA file serves both)");
      }
      pair.NtsCaFile = file;
      given.insert("ca_file");
    } else {
      const int port = ReadInt(value, path, 1, 65535);
      if (given.contains("ke_port") && port != pair.NtsKePort) {
        Fail(value, path + ": differs from the other server's (one port serves both)");
      }
      pair.NtsKePort = port;
      given.insert("ke_port");
    }
  });
  return true;
}

TExporterModule ReadModule(const YAML::Node& node, const std::string& where) {
  TExporterModule module;
  TServerPairOptions& pair = module.Pair;
  pair.Reference = DefaultModuleReference;
  pair.Calls = DefaultModuleCalls;
  std::set<std::string> ntsGiven;
  ReadMap(node, where,
          {"reference", "calls", "port", "reference_port", "interleaved", "nts", "nts_reference",
           "timeout"},
          [&](const YAML::Node& value, const std::string& path) {
            const std::string key = path.substr(path.rfind('.') + 1);
            if (key == "reference") {
              const auto server = ParseServerArgument(ReadText(value, path));
              if (!server) Fail(value, path + ": must be " + ServerArgumentForms);
              pair.Reference = server->Host;
              if (server->Port) pair.ReferencePort = server->Port;
            } else if (key == "calls") {
              pair.Calls = ReadInt(value, path, 2, SampleCount);
            } else if (key == "port") {
              pair.Port = ReadInt(value, path, 1, 65535);
            } else if (key == "reference_port") {
              pair.ReferencePort = ReadInt(value, path, 1, 65535);
            } else if (key == "interleaved") {
              pair.Interleaved = ReadBool(value, path);
            } else if (key == "nts") {
              pair.NtsServer = ReadNts(value, path, pair, ntsGiven);
            } else if (key == "nts_reference") {
              pair.NtsReference = ReadNts(value, path, pair, ntsGiven);
            } else {
              module.TimeoutSeconds = ReadDuration(value, path);
            }
          });
  return module;
}

// A module's name goes into URLs, labels and log lines: a plain word.
bool IsModuleName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
    if (!word) return false;
  }
  return true;
}

}  // namespace

EExporterConfig::EExporterConfig(const std::string& message, int line, int column)
    : std::runtime_error(line > 0 ? message + " (line " + std::to_string(line) + ", column " +
                                        std::to_string(column) + ")"
                                  : message),
      Line(line),
      Column(column) {}

TExporterConfig DefaultExporterConfig() {
  TExporterModule module;
  module.Pair.Reference = DefaultModuleReference;
  module.Pair.Calls = DefaultModuleCalls;
  return {{{DefaultModuleName, module}}};
}

TExporterConfig ParseExporterConfig(const std::string& text) {
  if (text.size() > MaxConfigBytes) {
    throw EExporterConfig("the file is larger than " + std::to_string(MaxConfigBytes) + " bytes", 0,
                          0);
  }
  YAML::Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    throw EExporterConfig("not YAML: " + PrintableText(e.msg), e.mark.line + 1, e.mark.column + 1);
  }
  TExporterConfig config;
  if (!root.IsMap()) Fail(root, "the file must be a map with the key modules");
  ReadMap(root, "", {"modules"}, [&](const YAML::Node& modules, const std::string&) {
    if (!modules.IsMap() || modules.size() == 0) Fail(modules, "modules: must name a module");
    std::set<std::string> seen;
    for (const auto& entry : modules) {
      const YAML::Node& nameNode = entry.first;
      const std::string name = nameNode.IsScalar() ? nameNode.Scalar() : "";
      if (!IsModuleName(name)) {
        Fail(nameNode, "modules: a module's name must be 1 to 64 letters, digits, _ - or .");
      }
      if (!seen.insert(name).second) Fail(nameNode, "modules." + name + ": given twice");
      config.Modules[name] = ReadModule(entry.second, "modules." + name);
    }
  });
  if (config.Modules.empty()) throw EExporterConfig("modules: missing", 0, 0);
  return config;
}

TExporterConfig LoadExporterConfig(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EExporterConfig("cannot read " + PrintableText(path), 0, 0);
  std::string text;
  char buffer[4096];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (text.size() > MaxConfigBytes) break;
  }
  if (file.bad()) throw EExporterConfig("cannot read " + PrintableText(path), 0, 0);
  return ParseExporterConfig(text);
}
