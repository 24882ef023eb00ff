#include "load_ramp.h"

#include <cstdio>

namespace {

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

std::string LoadStopText(const TLoadReport& report, const TLoadPlan& plan) {
  const TLoadStep* last = report.Steps.empty() ? nullptr : &report.Steps.back();
  switch (report.Stop) {
    case TLoadStop::LastRate:
      return "the last rate was reached";
    case TLoadStop::Loss:
      return "loss " + Fixed(last->LossPercent(), 1) + " % above " + Fixed(plan.MaxLossPercent, 1) +
             " % at " + Fixed(last->RateAsked, 0) + "/s";
    case TLoadStop::GeneratorLimit:
      return "the generator, not the server, reached its limit: " + Fixed(last->RateAchieved, 0) +
             "/s sent of " + Fixed(last->RateAsked, 0) + "/s asked";
    case TLoadStop::Interrupted:
      return "interrupted (Ctrl-C)";
    case TLoadStop::SocketError:
      return "socket error";
  }
  return {};
}

std::optional<TLoadStop> StopAfterStep(const TLoadStep& step, const TLoadPlan& plan,
                                       bool lastRate) {
  if (plan.StopAtGeneratorLimit && step.RateAchieved < GeneratorLimitShare * step.RateAsked) {
    return TLoadStop::GeneratorLimit;
  }
  if (step.LossPercent() > plan.MaxLossPercent) return TLoadStop::Loss;
  if (lastRate) return TLoadStop::LastRate;
  return std::nullopt;
}
