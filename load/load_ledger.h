#pragma once
// The book of a load ramp's requests: it writes each request, gives it a Transmit Timestamp
// that no other request in flight carries (the clock's time with its low 24 bits replaced by
// the request's number under a random key), and matches each reply to its request by that
// stamp alone. A reply after its request's wait is late; one that names no request in flight,
// a request already answered or another source's request answers nothing: none is ever paired
// with the wrong request. Sources of interleaved pairs send a first request, then, once it is
// answered, a second that names the first reply's Receive Timestamp.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "load_plan.h"
#include "load_step.h"
#include "ntp_definitions.h"
#include "value_histogram.h"

// How long a request waits for its reply before it counts as lost.
inline constexpr std::int64_t LoadReplyWaitNs = 500'000'000;

class TLoadLedger {
 public:
  // capacity: requests remembered at once (rounded up to a power of two, at most 2^24): a
  // reply that comes after capacity newer requests answers nothing. key: the random bits.
  TLoadLedger(std::size_t capacity, std::uint32_t key, std::vector<bool> interleavedSources);

  // The requests in flight at rate for the reply wait and late replies, as a capacity.
  static std::size_t CapacityFor(double maxRate);

  // A new step at this rate; the steps before stay open for late replies.
  void StartStep(double rateAsked, bool interleaved);
  // Closes the current step's statistics; sendSeconds is how long it sent.
  void FinishStep(double sendSeconds);

  // The next request of source, sent at wallNs (ns since 1970 on the UTC clock).
  TNTPPacket NextRequest(std::uint32_t source, std::int64_t wallNs);
  // Whether a reply to source would change its next request: it asks in interleaved pairs
  // and waits for a pair's first reply.
  bool AwaitsFirstReply(std::uint32_t source) const {
    const TSourceState& state = Sources[source];
    return state.Interleaved && !state.HaveFirstReply && StepList.back().Interleaved;
  }
  // One datagram received on source's socket at wallNs.
  void TakeReply(std::uint32_t source, const std::uint8_t* bytes, int length, std::int64_t wallNs);

  const std::vector<TLoadStep>& Steps() const { return StepList; }

 private:
  // 32 bytes: each request writes one, and the book of a top rate of a million a second
  // holds a million of them.
  struct TSlot {
    std::uint64_t Stamp = 0;
    std::int64_t SentNs = 0;
    std::uint64_t FirstTransmit = 0;  // a second request: the first reply's Transmit Timestamp
    std::uint32_t Step = 0;
    std::uint32_t Source : 30 = 0;  // below MaxLoadSources
    std::uint32_t Open : 1 = 0;     // sent and not yet answered
    std::uint32_t Second : 1 = 0;
  };
  static_assert(sizeof(TSlot) == 32 && MaxLoadSources < (1 << 30));
  struct TSourceState {
    bool Interleaved = false;
    bool HaveFirstReply = false;
    TNTPPacket FirstReply{};
  };

  void TakeBasicReply(TSlot& slot, const TNTPPacket& request, const TNTPPacket& reply, int length,
                      TLoadStep& step);

  struct TFree {
    void operator()(TSlot* slots) const { std::free(slots); }
  };
  static TSlot* ZeroedSlots(std::size_t count);

  std::unique_ptr<TSlot[], TFree> Slots;  // IndexMask + 1 of them, all zero at the start
  std::uint64_t IndexMask;
  std::uint32_t Key;
  std::uint64_t Sequence = 0;
  // The last send time asked for and its NTP form without the low bits: a batch's requests
  // share one send time.
  std::int64_t LastWallNs = -1;
  std::uint64_t LastStampHigh = 0;
  std::vector<TSourceState> Sources;
  std::vector<TLoadStep> StepList;
  TValueHistogram TxRx, Rtt, TxError;
};
