#include "clock_choice.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "clock_sources.h"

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

std::vector<std::string> ClockChoiceNames() {
  std::vector<std::string> names;
  for (const auto& entry : ClockNames) names.emplace_back(entry.Name);
  names.emplace_back(AllClocksName);
  return names;
}

std::vector<TClockId> ChooseClocks(std::string_view name) {
  if (name == AllClocksName) return {std::begin(AvailableClockIds), std::end(AvailableClockIds)};
  const std::optional<TClockId> id = ClockFromName(name);
  if (!id) throw std::invalid_argument("unknown clock " + std::string(name));
  if (!ClockAvailable(*id)) {
    throw std::invalid_argument("this system has no " + std::string(name) + " clock");
  }
  return {*id};
}
