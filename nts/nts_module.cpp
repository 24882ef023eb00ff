// The NTS module's two exported symbols: its interface version and its functions.
#include "nts_module_interface.h"

extern "C" {

__attribute__((visibility("default"))) int NtpprobeNtsInterfaceVersion() {
  return nts::NtsModuleInterfaceVersion;
}

__attribute__((visibility("default"))) const nts::TNtsModuleFunctions* NtpprobeNtsFunctions() {
  return &nts::NtsModuleFunctions();
}
}
