#pragma once
// The names of the clocks that the command line's clock tests offer, and which of them this
// system has.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock_sources.h"

// "realtime", "monotonic", "boottime" or "tai".
std::string_view ClockName(TClockId id);
// The clock of that name, whether or not this system has it; none for an unknown name.
std::optional<TClockId> ClockFromName(std::string_view name);
bool ClockAvailable(TClockId id);
// "all": every clock this system has, in the order above; otherwise the named clock.
// Throws std::invalid_argument for an unknown name or a clock this system lacks.
std::vector<TClockId> ChooseClocks(std::string_view name);
