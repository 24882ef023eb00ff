#include "reply_rules.h"

#include <cstring>

#include "ntp_header.h"
#include "utf8_text.h"

namespace {

// One to four printable characters, then only zero bytes.
bool IsKissCode(const std::array<std::uint8_t, 4>& referenceId) {
  std::size_t letters = 0;
  while (letters < referenceId.size() && IsVisibleAscii(referenceId[letters])) ++letters;
  for (std::size_t i = letters; i < referenceId.size(); ++i) {
    if (referenceId[i] != 0) return false;
  }
  return letters > 0;
}

}  // namespace

void PacketToBuffer(const TNTPPacket& packet, TPacketBuffer& buffer) {
  std::memcpy(buffer.data(), &packet, NTPPacketSize);
}

TNTPPacket PacketOf(const TPacketBuffer& buffer) {
  TNTPPacket packet;
  std::memcpy(&packet, buffer.data(), NTPPacketSize);
  return packet;
}

bool NamesRequest(const TNTPPacket& request, const TNTPPacket& reply) {
  return reply.OriginateTimestamp == request.TransmitTimestamp ||
         (request.ReceiveTimestamp != TNTPTimestamp{} &&
          reply.OriginateTimestamp == request.ReceiveTimestamp);
}

bool IsNoReplyToRequest(const TPacketBuffer& buffer, int length, const TNTPPacket& request,
                        const TRequestHistory& sent) {
  if (length <= 0) return false;
  const int mode = NTPMode(buffer[0]);
  if (mode == NTPModeControl || mode == NTPModePrivate) return true;
  if (length != static_cast<int>(NTPPacketSize)) return false;
  const TNTPPacket reply = PacketOf(buffer);
  return !NamesRequest(request, reply) && sent.Contains(reply.OriginateTimestamp);
}

bool IsStaleReply(const TNTPPacket& request, const TNTPPacket& reply) {
  return reply.OriginateTimestamp != request.TransmitTimestamp;
}

bool IsStaleReply(const TNTPPacket& request, const TNTPPacket& reply, int replyLength) {
  return replyLength == 0 || IsStaleReply(request, reply);
}

bool IsKissOfDeath(const TNTPPacket& request, const TNTPPacket& reply) {
  return !IsStaleReply(request, reply) && reply.Stratum == 0 &&
         IsKissCode(reply.ReferenceIdentifier);
}

std::string KissCode(const TNTPPacket& reply) {
  const auto& id = reply.ReferenceIdentifier;
  std::size_t length = id.size();
  while (length > 0 && id[length - 1] == 0) --length;
  std::string code;
  for (std::size_t i = 0; i < length; ++i) {
    code += IsPrintableAscii(id[i]) ? static_cast<char>(id[i]) : '?';
  }
  return code;
}

TReplyVerdict JudgeReply(const TNTPPacket& request, const TNTPPacket& reply, int replyLength) {
  if (IsStaleReply(request, reply, replyLength)) return TReplyVerdict::Stale;
  if (IsKissOfDeath(request, reply)) return TReplyVerdict::KissOfDeath;
  if (!InvalidReplyReasons(reply, replyLength).empty()) return TReplyVerdict::Invalid;
  return TReplyVerdict::Valid;
}

std::vector<std::string> InvalidReplyReasons(const TNTPPacket& reply, int replyLength) {
  std::vector<std::string> reasons;
  const int mode = NTPMode(reply.LiVnMode);
  if (NTPLeapIndicator(reply.LiVnMode) == NTPLeapAlarm) reasons.push_back("LI 3");
  if (reply.Stratum == 0 || reply.Stratum >= NTPUnsynchronisedStratum) {
    reasons.push_back("stratum " + std::to_string(reply.Stratum));
  }
  if (mode != NTPModeServer) reasons.push_back("mode " + std::to_string(mode));
  if (replyLength < static_cast<int>(NTPPacketSize)) {
    reasons.push_back("short (" + std::to_string(replyLength) + " bytes)");
  }
  return reasons;
}
