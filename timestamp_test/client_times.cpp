#include "client_times.h"

TClientTimes ChooseClientTimes(const TClockReading& userSend, const TClockReading& userReceive,
                               const std::optional<TClockReading>& kernelSend,
                               const std::optional<TClockReading>& kernelReceive) {
  return {kernelSend.value_or(userSend), kernelReceive.value_or(userReceive),
          kernelSend.has_value(), kernelReceive.has_value()};
}

void TStampTally::Add(const TClientTimes& times) {
  for (const bool kernel : {times.KernelSend, times.KernelReceive}) ++(kernel ? Kernel : User);
}

std::optional<TClientStamps> TStampTally::Stamps() const {
  if (Kernel == 0 && User == 0) return std::nullopt;
  if (User == 0) return TClientStamps::Kernel;
  return Kernel == 0 ? TClientStamps::User : TClientStamps::Mixed;
}
