#pragma once
// A load ramp against one server: step by step at growing request rates, from many UDP
// sources, until the last rate, too much loss, the generator's own limit, Ctrl-C or a socket
// error. Linux only (sendmmsg, recvmmsg, sources on 127/8); elsewhere LoadSupported() is false.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ip_address.h"
#include "load_plan.h"
#include "load_step.h"
#include "socket_error.h"

// Share of the asked rate below which the generator, not the server, set the pace.
inline constexpr double GeneratorLimitShare = 0.98;

enum class TLoadStop { LastRate, Loss, GeneratorLimit, Interrupted, SocketError };

struct TLoadReport {
  std::string AddressText;  // the server's address as the sources sent to it
  int Port = 0;
  int Sources = 0;
  int SourceAddresses = 0;  // 1 where the sources differ by port only
  std::vector<TLoadStep> Steps;
  TLoadStop Stop = TLoadStop::LastRate;
  std::optional<ESocketError> Error;  // with TLoadStop::SocketError
};

struct TLoadHooks {
  std::function<void(const TLoadStep&)> OnStep;  // after each step made
  bool CatchInterrupt = false;  // Ctrl-C (SIGINT) ends the ramp, as the last step's end does
};

bool LoadSupported();

// Runs the ramp of plan (which must keep LoadPlanProblem's rules) against address:port.
// Socket errors end the ramp and land in the report with the steps made before them.
TLoadReport RunLoadRamp(const TLoadPlan& plan, const TIpAddress& address, int port,
                        const TLoadHooks& hooks = {});

// Whether the ramp ends after this step: the generator's limit first (the server's loss means
// little then), then loss above the plan's limit, then the last rate.
std::optional<TLoadStop> StopAfterStep(const TLoadStep& step, const TLoadPlan& plan, bool lastRate);

// The text of why the ramp stopped: "the last rate", "loss 31.2 % above 20 % at 32000/s", ...
std::string LoadStopText(const TLoadReport& report, const TLoadPlan& plan);
