#include "request_history.h"

#include <algorithm>

#include "ntp_header.h"

void TRequestHistory::Remember(const TNTPTimestamp& transmit) {
  const std::uint64_t raw = NTPTimestampToRaw(transmit);
  if (Sent.size() < Capacity) {
    Sent.push_back(raw);
    return;
  }
  Sent[Oldest] = raw;
  Oldest = (Oldest + 1) % Capacity;
}

bool TRequestHistory::Contains(const TNTPTimestamp& transmit) const {
  return std::find(Sent.begin(), Sent.end(), NTPTimestampToRaw(transmit)) != Sent.end();
}
