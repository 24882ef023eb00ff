#pragma once
// The Transmit Timestamps of the latest requests that one client sent, so that the exchange
// can tell a late reply to one of them from the reply to the request just sent.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ntp_definitions.h"

class TRequestHistory {
 public:
  // Keeps the last capacity requests (four runs' worth in the exchange).
  explicit TRequestHistory(std::size_t capacity) : Capacity(capacity) { Sent.reserve(capacity); }

  // Every call remembers its request: a ring, so that no call allocates.
  void Remember(const TNTPTimestamp& transmit);
  // Asked only for a reply that does not answer the request just sent, which is rare: a
  // plain search is enough.
  bool Contains(const TNTPTimestamp& transmit) const;

 private:
  std::size_t Capacity;
  std::vector<std::uint64_t> Sent;
  std::size_t Oldest = 0;  // where the next stamp goes once the ring is full
};
