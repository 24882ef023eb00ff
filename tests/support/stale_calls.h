#pragma once
// The stale replies of a run as a test on a busy machine can judge them. A responder told to
// answer late makes a call stale; so may a machine too busy to serve a reply within the call's
// 48 ms wait. The call's send reading is taken before either request goes out, so a reply
// sent at or after it plus the wait came too late whatever the machine did. A reply sent
// before then may still reach the client's socket too late: loopback delivery runs in the
// kernel's deferred network processing, which a loaded machine holds back for tens of
// milliseconds at times, and which the test cannot see. So a run may hold a few such calls
// (LateDeliveriesAllowed); a client that dropped replies in time would make more. The other
// way round, a late reply is read after all when the machine kept the client from looking
// until it had come: that call ended after the reply was sent.
#include <memory>
#include <vector>

#include "clocks.h"
#include "ntp_responder.h"
#include "reply_rules.h"
#include "timestamp_run.h"

class TStaleCalls {
 public:
  // Records the stored calls of test from now on (its OnCallStored).
  explicit TStaleCalls(TTimestampTest& test) : Calls(std::make_shared<std::vector<TCall>>()) {
    test.OnCallStored = [calls = Calls](const TCallRecord& call) {
      if (calls->size() <= static_cast<std::size_t>(call.Slot)) calls->resize(call.Slot + 1);
      (*calls)[call.Slot] = {
          true, call.SendReading, ReadUtcClock(),
          IsStaleReply(call.Request, call.RefReply, call.RefReplyLength),
          IsStaleReply(call.TestRequest(), call.TestReply, call.TestReplyLength)};
    };
  }

  bool ReferenceStale(int slot) const { return At(slot).ReferenceStale; }
  bool TestStale(int slot) const { return At(slot).TestStale; }

  static constexpr int LateDeliveriesAllowed = (SampleCount - 1) / 100;

  // Whether the responder's answer to request (the one of the call in slot) left after that
  // call's wait could have ended, or never left.
  bool AnsweredAfterTheWait(int slot, const TReceivedRequest& request) const {
    if (!request.Answered) return true;
    const std::int64_t waitEndNs = At(slot).Send.TotalNanoseconds() + ReplyWaitMs * 1'000'000LL;
    return request.Answered->TotalNanoseconds() >= waitEndNs;
  }

  // Whether a busy machine explains the stale reply to request in slot: it left after the
  // wait, or it is one of the run's first LateDeliveriesAllowed that left in time (counted).
  bool StaleByTheMachine(int slot, const TReceivedRequest& request) {
    return AnsweredAfterTheWait(slot, request) || ++LateDeliveries <= LateDeliveriesAllowed;
  }

  // Whether the responder's answer to request (the one of the call in slot) left before that
  // call ended: in time to be read by a client that looked late.
  bool AnsweredBeforeTheCallEnded(int slot, const TReceivedRequest& request) const {
    return request.Answered &&
           request.Answered->TotalNanoseconds() <= At(slot).End.TotalNanoseconds();
  }

 private:
  struct TCall {
    bool Stored = false;
    TClockReading Send{};
    TClockReading End{};  // read when the call was stored
    bool ReferenceStale = false;
    bool TestStale = false;
  };
  const TCall& At(int slot) const {
    static const TCall none;
    return static_cast<std::size_t>(slot) < Calls->size() ? (*Calls)[slot] : none;
  }
  std::shared_ptr<std::vector<TCall>> Calls;
  int LateDeliveries = 0;
};
