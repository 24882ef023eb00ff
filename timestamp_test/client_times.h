#pragma once
// The client's own send and receive times of one request, for the exact values: each the
// kernel's stamp of the datagram where the system gave one, else the user-space clock read
// just before the send or just after the receive. This is the one place that chooses; how many
// of a run's times came from where tells whether its exact values are the kernel's.
#include <cstdint>
#include <optional>

#include "clock_reading.h"

struct TClientTimes {
  TClockReading Send{};
  TClockReading Receive{};
  bool KernelSend = false;
  bool KernelReceive = false;

  std::int64_t RoundTripNs() const { return Receive.TotalNanoseconds() - Send.TotalNanoseconds(); }
};

// Each time from the kernel's stamp when there is one, else from the user-space reading.
TClientTimes ChooseClientTimes(const TClockReading& userSend, const TClockReading& userReceive,
                               const std::optional<TClockReading>& kernelSend,
                               const std::optional<TClockReading>& kernelReceive);

// Where a server's client times in a run came from: all from the kernel, none, or some.
enum class TClientStamps { Kernel, User, Mixed };

struct TStampTally {
  int Kernel = 0;
  int User = 0;

  // Counts the call's send and receive time.
  void Add(const TClientTimes& times);
  // None when nothing was counted.
  std::optional<TClientStamps> Stamps() const;
};
