// Decodes arbitrary reply bytes as the exchange does: a 48-byte packet (shorter input fills
// its start, as a short datagram does) and each of its four timestamps as a date-time value
// and as text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ntp_definitions.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void Decode(const TNTPTimestamp& stamp) {
  const double dateTime = NTPToDateTime(stamp);
  // 2^32 seconds after 1900-01-01 is 2036-02-07 06:28:16: 49,710.27 days on from 2.0.
  Check(std::isfinite(dateTime) && dateTime >= NTPEpochDateTime &&
        dateTime < NTPEpochDateTime + 49'711.0);
  // "yyyy-mmm-dd hh:nn:ss.ffffff" always has 27 characters in the C texts.
  const std::string text = NTPTimestampToText(stamp);
  Check(text.size() == 27);
  Check(text.compare(0, 2, "19") == 0 || text.compare(0, 2, "20") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TNTPPacket packet{};
  std::memcpy(&packet, data, std::min(size, NTPPacketSize));
  Decode(packet.ReferenceTimestamp);
  Decode(packet.OriginateTimestamp);
  Decode(packet.ReceiveTimestamp);
  Decode(packet.TransmitTimestamp);

  // The same through a locale whose texts differ in length from the C ones.
  TextLocale locale;
  locale.ShortMonthNames[0] = "janv.";
  locale.TimeSeparator = "h";
  locale.DecimalSeparator = ",";
  const std::string text = NTPTimestampToText(packet.TransmitTimestamp, locale);
  Check(!text.empty());
  return 0;
}
