// Systems without sendmmsg and a loopback network to spread sources over: no load ramp.
#include <stdexcept>

#include "load_ramp.h"

bool LoadSupported() {
  return false;
}

TLoadReport RunLoadRamp(const TLoadPlan&, const TIpAddress&, int, const TLoadHooks&) {
  throw std::logic_error("the load ramp needs Linux");
}
