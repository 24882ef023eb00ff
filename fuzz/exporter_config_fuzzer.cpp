// serve's modules file as yaml-cpp and our reader take it: any bytes either give modules
// whose values are in range or one EExporterConfig with a place in the file; nothing else
// escapes, nothing crashes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "exporter_config.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const TExporterConfig config = ParseExporterConfig(text);
    Check(!config.Modules.empty());
    for (const auto& [name, module] : config.Modules) {
      Check(!name.empty() && name.size() <= 64);
      Check(module.Pair.Calls >= 2 && module.Pair.Calls <= 2500);
      Check(module.TimeoutSeconds > 0 && module.TimeoutSeconds <= MaxModuleTimeoutSeconds);
      Check(module.Pair.Port >= 1 && module.Pair.Port <= 65535);
      Check(module.Pair.NtsKePort >= 1 && module.Pair.NtsKePort <= 65535);
      Check(!module.Pair.Reference.empty());
    }
  } catch (const EExporterConfig& e) {
    Check(e.Line >= 0 && e.Column >= 0);
  }
  return 0;
}
