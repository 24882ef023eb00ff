// A chart renderer module that ntpprobe-cli must refuse: with FAKE_VERSION_OFFSET, one of
// another interface version; without it, one from before interface versions were counted.
// Its render function has no arguments: calling it would be the fault the version prevents.
#include <cstdlib>

#include "png_renderer_interface.h"

extern "C" {

#ifdef FAKE_VERSION_OFFSET
__attribute__((visibility("default"))) int NtpprobeChartsInterfaceVersion() {
  return ChartsInterfaceVersion + FAKE_VERSION_OFFSET;
}
#endif

__attribute__((visibility("default"))) int NtpprobeRenderChartsPng() {
  std::abort();
}
}
