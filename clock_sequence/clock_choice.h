#pragma once
// The names of the clocks that the command line's clock tests offer, and which of them this
// system has.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock_reading.h"

struct TClockName {
  TClockId Id;
  std::string_view Name;
};

inline constexpr TClockName ClockNames[] = {{TClockId::Realtime, "realtime"},
                                            {TClockId::Monotonic, "monotonic"},
                                            {TClockId::Boottime, "boottime"},
                                            {TClockId::Tai, "tai"}};
// The name that chooses every clock this system has.
inline constexpr std::string_view AllClocksName = "all";

// "realtime", "monotonic", "boottime" or "tai".
std::string_view ClockName(TClockId id);
// The clock of that name, whether or not this system has it; none for an unknown name.
std::optional<TClockId> ClockFromName(std::string_view name);
bool ClockAvailable(TClockId id);
// Every name that ChooseClocks takes: the clocks' names in the order above, then "all".
std::vector<std::string> ClockChoiceNames();
// "all": every clock this system has, in the order above; otherwise the named clock.
// Throws std::invalid_argument for an unknown name or a clock this system lacks.
std::vector<TClockId> ChooseClocks(std::string_view name);
