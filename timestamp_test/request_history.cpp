#include "request_history.h"

void TRequestHistory::Remember(const TNTPTimestamp& transmit) {
  const std::uint64_t raw = NTPTimestampToRaw(transmit);
  Order.push_back(raw);
  Sent.insert(raw);
  if (Order.size() > Capacity) {
    Sent.erase(Sent.find(Order.front()));
    Order.pop_front();
  }
}

bool TRequestHistory::Contains(const TNTPTimestamp& transmit) const {
  return Sent.count(NTPTimestampToRaw(transmit)) > 0;
}
