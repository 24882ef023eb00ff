#pragma once
// What a load ramp asks for: the request rates from FROM to TO, growing by a factor each step,
// how long each step sends, from how many sources, and when it stops. The rules a plan must
// keep are here, once: the command line shows their texts as they are.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr double MaxLoadRate = 1'000'000;  // requests a second
inline constexpr double MinLoadStepSeconds = 0.1;
// Each source is a socket of its own: bounded by the sockets a process may hold.
inline constexpr int MaxLoadSources = 16'384;

struct TLoadPlan {
  double RateFrom = 1'000;
  double RateTo = 64'000;
  double Factor = 2;
  double StepSeconds = 2;
  int Sources = 256;
  bool Interleaved = false;
  double MaxLossPercent = 20;  // the ramp stops after the first step with more loss
  // The ramp stops after a step whose achieved rate fell below 98 % of the rate asked; a
  // caller that wants every step (a test on a busy machine) turns this off.
  bool StopAtGeneratorLimit = true;
};

// FROM:TO as typed ("1000:64000", also with exponents, "1e3:6.4e4"); false when malformed.
bool ParseRateRange(const std::string& text, double& from, double& to);

// The first rule the plan breaks, as "--OPTION: what is wrong"; empty when it keeps them all.
// openFileLimit is how many sockets the process may open (the sources need one each).
std::string LoadPlanProblem(const TLoadPlan& plan, std::uint64_t openFileLimit);

// The rates of the steps: FROM, FROM * F, FROM * F^2, ... while not above TO, and TO itself
// last when the factor steps over it.
std::vector<double> RampRates(const TLoadPlan& plan);
