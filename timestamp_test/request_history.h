#pragma once
// The Transmit Timestamps of the latest requests that one client sent, so that the exchange
// can tell a late reply to one of them from the reply to the request just sent.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_set>

#include "ntp_definitions.h"

class TRequestHistory {
 public:
  // Keeps the last capacity requests (four runs' worth in the exchange).
  explicit TRequestHistory(std::size_t capacity) : Capacity(capacity) {}

  void Remember(const TNTPTimestamp& transmit);
  bool Contains(const TNTPTimestamp& transmit) const;

 private:
  std::size_t Capacity;
  std::deque<std::uint64_t> Order;              // oldest first
  std::unordered_multiset<std::uint64_t> Sent;  // the same stamps, for lookup
};
