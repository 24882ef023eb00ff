#include "load_ledger.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "exact_values.h"
#include "interleaved_pair.h"
#include "reply_rules.h"

namespace {

constexpr int StampIndexBits = 24;
constexpr std::uint64_t StampIndexMask = (std::uint64_t{1} << StampIndexBits) - 1;
// A pair request's Receive field: its Transmit Timestamp with this bit flipped, so the two
// differ (as the interleaved mode needs) and still lead to the same slot.
constexpr std::uint64_t ReceiveFieldBit = std::uint64_t{1} << StampIndexBits;
constexpr std::int64_t NTPEpochToUnixEpochSeconds = 2'208'988'800;
constexpr std::uint8_t ModeMask = 0x07;
// A request is kept in the book for this long at the highest rate: its wait, then as long
// again for a late reply.
constexpr double RememberedSeconds = 2 * static_cast<double>(LoadReplyWaitNs) * 1e-9;

std::uint64_t RawFromWallNs(std::int64_t wallNs) {
  const auto seconds =
      static_cast<std::uint64_t>(wallNs / 1'000'000'000 + NTPEpochToUnixEpochSeconds);
  const auto nanoseconds = static_cast<std::uint64_t>(wallNs % 1'000'000'000);
  return (seconds << 32) | ((nanoseconds << 32) / 1'000'000'000);
}

TNTPTimestamp StampOf(std::uint64_t raw) {
  TNTPTimestamp stamp;
  StoreBigEndian32(static_cast<std::uint32_t>(raw >> 32), stamp.Seconds.data());
  StoreBigEndian32(static_cast<std::uint32_t>(raw), stamp.Fraction.data());
  return stamp;
}

// A well-mixed 64-bit number from a counter (splitmix64): the first requests' Originates.
std::uint64_t Mixed(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
  return x ^ (x >> 31);
}

// LI 0, version 4, mode 3 (client): a basic request as today's clients send it.
TNTPPacket BasicRequest(std::uint64_t stamp) {
  TNTPPacket request{};
  request.LiVnMode = InterleavedRequestByte0;
  request.TransmitTimestamp = StampOf(stamp);
  return request;
}

}  // namespace

// count zeroed slots (closed, as a slot of all zero bytes is). calloc takes a large block
// from the system, whose pages come zeroed: nothing writes them before the first request. On
// Linux they are huge pages where the system has them: a book of a million requests then
// costs a few dozen page faults instead of ten thousand.
TLoadLedger::TSlot* TLoadLedger::ZeroedSlots(std::size_t count) {
  auto* slots = static_cast<TSlot*>(std::calloc(count, sizeof(TSlot)));
  if (slots == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t PageSize = 4096;
  const auto begin = (reinterpret_cast<std::uintptr_t>(slots) + PageSize - 1) & ~(PageSize - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(slots + count)) & ~(PageSize - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
  return slots;
}

TLoadLedger::TLoadLedger(std::size_t capacity, std::uint32_t key,
                         std::vector<bool> interleavedSources)
    : IndexMask(std::bit_ceil(std::clamp<std::size_t>(capacity, 1, StampIndexMask + 1)) - 1),
      Key(key & StampIndexMask),
      Sources(interleavedSources.size()) {
  Slots.reset(ZeroedSlots(IndexMask + 1));
  for (std::size_t i = 0; i < Sources.size(); ++i) Sources[i].Interleaved = interleavedSources[i];
}

std::size_t TLoadLedger::CapacityFor(double maxRate) {
  return static_cast<std::size_t>(std::max(1024.0, maxRate * RememberedSeconds));
}

void TLoadLedger::StartStep(double rateAsked, bool interleaved) {
  TLoadStep step;
  step.RateAsked = rateAsked;
  step.Interleaved = interleaved;
  StepList.push_back(step);
  TxRx.Clear();
  Rtt.Clear();
  TxError.Clear();
}

void TLoadLedger::FinishStep(double sendSeconds) {
  TLoadStep& step = StepList.back();
  step.RateAchieved = sendSeconds > 0 ? static_cast<double>(step.Sent) / sendSeconds : 0;
  step.TxRx = TxRx.Summary();
  step.Rtt = Rtt.Summary();
  step.TxError = TxError.Summary();
}

TNTPPacket TLoadLedger::NextRequest(std::uint32_t source, std::int64_t wallNs) {
  if (wallNs != LastWallNs) {
    LastWallNs = wallNs;
    LastStampHigh = RawFromWallNs(wallNs) & ~StampIndexMask;
  }
  const std::uint64_t stamp = LastStampHigh | ((Sequence ^ Key) & StampIndexMask);
  TSlot& slot = Slots[Sequence & IndexMask];
  slot = TSlot{stamp, wallNs, 0, static_cast<std::uint32_t>(StepList.size() - 1), source, 1, 0};
  TLoadStep& step = StepList.back();
  ++step.Sent;
  TSourceState& state = Sources[source];
  TNTPPacket request = BasicRequest(stamp);
  if (state.Interleaved && step.Interleaved) {
    const TNTPTimestamp receive = StampOf(stamp ^ ReceiveFieldBit);
    if (state.HaveFirstReply) {
      request = SecondPairRequest(state.FirstReply, receive, request.TransmitTimestamp);
      slot.Second = 1;
      slot.FirstTransmit = NTPTimestampToRaw(state.FirstReply.TransmitTimestamp);
      state.HaveFirstReply = false;
      ++step.Pairs;
    } else {
      request = FirstPairRequest(Mixed(Sequence ^ (std::uint64_t{Key} << 32)), receive,
                                 request.TransmitTimestamp);
    }
  }
  ++Sequence;
  return request;
}

void TLoadLedger::TakeReply(std::uint32_t source, const std::uint8_t* bytes, int length,
                            std::int64_t wallNs) {
  if (length < static_cast<int>(NTPPacketSize) || (bytes[0] & ModeMask) >= 6) {
    ++StepList.back().Unmatched;  // no NTP reply, or too short to name a request
    return;
  }
  TNTPPacket reply;
  std::memcpy(&reply, bytes, NTPPacketSize);
  const std::uint64_t originate = NTPTimestampToRaw(reply.OriginateTimestamp);
  TSlot& slot = Slots[((originate ^ Key) & StampIndexMask) & IndexMask];
  const bool basic = slot.Stamp == originate;
  const bool interleaved = slot.Second && (slot.Stamp ^ ReceiveFieldBit) == originate;
  if (!slot.Open || slot.Source != source || !(basic || interleaved)) {
    ++StepList.back().Unmatched;
    return;
  }
  slot.Open = 0;
  TLoadStep& step = StepList[slot.Step];
  if (wallNs - slot.SentNs > LoadReplyWaitNs) {
    ++step.Late;
    return;
  }
  ++step.Replies;
  // Only replies of the step in progress enter its distributions.
  const bool current = slot.Step + 1 == StepList.size();
  if (current) Rtt.Add(wallNs - slot.SentNs);

  TNTPPacket request = BasicRequest(slot.Stamp);
  if (slot.Second) {
    request.ReceiveTimestamp = StampOf(slot.Stamp ^ ReceiveFieldBit);
    if (ClassifySecondReply(request, reply, length) == TPairAnswer::Interleaved) {
      if (!InvalidReplyReasons(reply, length).empty()) {
        ++step.Invalid;
        return;
      }
      ++step.PairsInterleaved;
      TNTPPacket first{};
      first.TransmitTimestamp = StampOf(slot.FirstTransmit);
      if (current) TxError.Add(PairTimes(first, reply).TxErrorNs);
      return;
    }
  }
  switch (JudgeReply(request, reply, length)) {
    case TReplyVerdict::KissOfDeath:
      ++step.KissCodes[KissCode(reply)];
      return;
    case TReplyVerdict::Invalid:
    case TReplyVerdict::Stale:  // cannot be: the reply names the request
      ++step.Invalid;
      return;
    case TReplyVerdict::Valid:
      break;
  }
  if (current) TxRx.Add(NTPDifferenceNs(reply.TransmitTimestamp, reply.ReceiveTimestamp));
  TSourceState& state = Sources[source];
  if (state.Interleaved && !slot.Second) {
    state.FirstReply = reply;
    state.HaveFirstReply = true;
  }
}
