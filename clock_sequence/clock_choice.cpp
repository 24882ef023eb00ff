#include "clock_choice.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

struct TClockNameEntry {
  TClockId Id;
  std::string_view Name;
};

constexpr TClockNameEntry ClockNames[] = {{TClockId::Realtime, "realtime"},
                                          {TClockId::Monotonic, "monotonic"},
                                          {TClockId::Boottime, "boottime"},
                                          {TClockId::Tai, "tai"}};

}  // namespace

std::string_view ClockName(TClockId id) {
  for (const auto& entry : ClockNames) {
    if (entry.Id == id) return entry.Name;
  }
  return "unknown";
}

std::optional<TClockId> ClockFromName(std::string_view name) {
  for (const auto& entry : ClockNames) {
    if (entry.Name == name) return entry.Id;
  }
  return std::nullopt;
}

bool ClockAvailable(TClockId id) {
  return std::find(std::begin(AvailableClockIds), std::end(AvailableClockIds), id) !=
         std::end(AvailableClockIds);
}

std::vector<TClockId> ChooseClocks(std::string_view name) {
  if (name == "all") return {std::begin(AvailableClockIds), std::end(AvailableClockIds)};
  const std::optional<TClockId> id = ClockFromName(name);
  if (!id) throw std::invalid_argument("unknown clock " + std::string(name));
  if (!ClockAvailable(*id)) {
    throw std::invalid_argument("this system has no " + std::string(name) + " clock");
  }
  return {*id};
}
