// An NTS module of the next interface version, which ntpprobe-cli must refuse. Its entry gives
// no functions: calling it would be the fault the version prevents.
#include <cstdlib>

#include "nts_module_interface.h"

extern "C" {

__attribute__((visibility("default"))) int NtpprobeNtsInterfaceVersion() {
  return nts::NtsModuleInterfaceVersion + 1;
}

__attribute__((visibility("default"))) const nts::TNtsModuleFunctions* NtpprobeNtsFunctions() {
  std::abort();
}
}
