#include "load_plan.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

bool ParseRate(std::string_view text, double& rate) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(rate);
}

std::string Number(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

bool ParseRateRange(const std::string& text, double& from, double& to) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string_view all(text);
  return ParseRate(all.substr(0, colon), from) && ParseRate(all.substr(colon + 1), to);
}

std::string LoadPlanProblem(const TLoadPlan& plan, std::uint64_t openFileLimit) {
  if (!(plan.RateFrom > 0)) return "--rates: FROM must be above 0 requests/s";
  if (plan.RateFrom > plan.RateTo) {
    return "--rates: FROM (" + Number(plan.RateFrom) + ") is above TO (" + Number(plan.RateTo) +
           ")";
  }
  if (plan.RateTo > MaxLoadRate) {
    return "--rates: at most " + Number(MaxLoadRate) + " requests/s";
  }
  if (!(plan.Factor > 1) || !std::isfinite(plan.Factor)) return "--factor: must be above 1";
  if (!(plan.StepSeconds >= MinLoadStepSeconds) || !std::isfinite(plan.StepSeconds)) {
    return "--step: at least " + Number(MinLoadStepSeconds) + " s";
  }
  if (plan.Sources < 1) return "--sources: at least 1";
  // A few descriptors stay for the standard streams, the poll set and output files.
  constexpr std::uint64_t spareFiles = 16;
  const std::uint64_t socketsAllowed = openFileLimit > spareFiles ? openFileLimit - spareFiles : 0;
  if (static_cast<std::uint64_t>(plan.Sources) > socketsAllowed || plan.Sources > MaxLoadSources) {
    const std::uint64_t most = std::min<std::uint64_t>(socketsAllowed, MaxLoadSources);
    return "--sources: at most " + std::to_string(most) +
           " (one socket each, within the open file limit)";
  }
  if (!(plan.MaxLossPercent >= 0 && plan.MaxLossPercent <= 100)) {
    return "--max-loss: must be 0 to 100";
  }
  return {};
}

std::vector<double> RampRates(const TLoadPlan& plan) {
  std::vector<double> rates;
  // A relative slack, so that 1000 * 2^6 reaches 64000 however the products round.
  const double limit = plan.RateTo * (1 + 1e-9);
  for (double rate = plan.RateFrom; rate <= limit; rate *= plan.Factor) rates.push_back(rate);
  if (rates.back() < plan.RateTo * (1 - 1e-9)) rates.push_back(plan.RateTo);
  return rates;
}
