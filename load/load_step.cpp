#include "load_step.h"

std::uint64_t TLoadStep::KissOfDeathReplies() const {
  std::uint64_t total = 0;
  for (const auto& [code, count] : KissCodes) total += count;
  return total;
}
