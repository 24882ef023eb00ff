#pragma once
// What one step of a load ramp saw: the rates asked and achieved, the requests and their
// replies by kind, and the distributions of the server's TX - RX, the client's round trip and,
// for interleaved pairs, the server's TX error.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "value_histogram.h"

struct TLoadStep {
  double RateAsked = 0;     // requests a second
  double RateAchieved = 0;  // requests sent / the step's sending time
  std::uint64_t Sent = 0;
  std::uint64_t Replies = 0;  // within their request's wait: valid, kiss-o'-death or invalid
  std::uint64_t Late = 0;     // to a request of this step, after its wait
  std::map<std::string, std::uint64_t> KissCodes;  // kiss-o'-death replies by code
  std::uint64_t Invalid = 0;    // fresh replies that are no valid sample (LI 3, stratum 16...)
  std::uint64_t Unmatched = 0;  // datagrams that answer no request sent (or one answered)
  std::optional<TDistribution> TxRx;  // valid basic replies
  std::optional<TDistribution> Rtt;   // every reply within its wait
  // With interleaved pairs: second requests sent, answered interleaved, and their TX error.
  bool Interleaved = false;
  std::uint64_t Pairs = 0;
  std::uint64_t PairsInterleaved = 0;
  std::optional<TDistribution> TxError;

  std::uint64_t Lost() const { return Sent - Replies; }
  double LossPercent() const {
    return Sent == 0 ? 0 : 100.0 * static_cast<double>(Lost()) / static_cast<double>(Sent);
  }
  std::uint64_t KissOfDeathReplies() const;
};
