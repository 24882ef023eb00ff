// Compiled into every program that links the NTS client itself (tests, benchmarks): the run's
// NTS links then use it in process and load no module. The run declares this symbol weak, so
// that a program without it (ntpprobe-cli) loads the module.
#include "nts_module_interface.h"

extern "C" const nts::TNtsModuleFunctions* NtpprobeInProcessNtsFunctions() {
  return &nts::NtsModuleFunctions();
}
