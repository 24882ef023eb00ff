#include "reply_quality.h"

namespace {

std::string ParenthesisedList(const std::set<std::string>& texts) {
  return texts.empty() ? "" : " (" + ListText(texts) + ")";
}

}  // namespace

std::string ListText(const std::set<std::string>& texts) {
  std::string list;
  for (const std::string& text : texts) list += (list.empty() ? "" : ", ") + text;
  return list;
}

void TReplyCounts::Add(const TNTPPacket& request, const TNTPPacket& reply, int replyLength) {
  Add(JudgeReply(request, reply, replyLength), reply, replyLength);
}

void TReplyCounts::Add(TReplyVerdict verdict, const TNTPPacket& reply, int replyLength) {
  switch (verdict) {
    case TReplyVerdict::Stale:
      ++Stale;
      break;
    case TReplyVerdict::KissOfDeath:
      ++KissOfDeath;
      KissCodes.insert(KissCode(reply));
      ++KissOfDeathByCode[KissCode(reply)];
      break;
    case TReplyVerdict::Invalid:
      ++Invalid;
      for (std::string& reason : InvalidReplyReasons(reply, replyLength)) {
        ++InvalidByReason[reason];
        InvalidReasons.insert(std::move(reason));
      }
      break;
    case TReplyVerdict::Valid:
      LastValid = reply;
      break;
  }
}

std::string KissCodeList(const TReplyCounts& counts) {
  return ParenthesisedList(counts.KissCodes);
}

std::string InvalidReasonList(const TReplyCounts& counts) {
  return ParenthesisedList(counts.InvalidReasons);
}

void TReplyQuality::Add(const TCallRecord& call) {
  Reference.Add(call.Request, call.RefReply, call.RefReplyLength);
  if (call.TestRequestSent) {
    Server.Add(call.TestRequest(), call.TestReply, call.TestReplyLength);
  } else {
    ++Server.NotSent;
  }
  // A pair's second request is refused, or answered invalid, like any other; its lost or late
  // replies are the pair's own business (TInterleavedValues).
  const TPairRecord* pair = call.Pair;
  if (!pair || !pair->SecondSent) return;
  const TReplyVerdict second =
      JudgeSecondReply(pair->SecondRequest, pair->SecondReply, pair->SecondReplyLength);
  if (second == TReplyVerdict::KissOfDeath || second == TReplyVerdict::Invalid) {
    Server.Add(second, pair->SecondReply, pair->SecondReplyLength);
  }
}

bool IsPairedCall(const TCallRecord& call) {
  return JudgeReply(call.Request, call.RefReply, call.RefReplyLength) == TReplyVerdict::Valid &&
         JudgeReply(call.TestRequest(), call.TestReply, call.TestReplyLength) ==
             TReplyVerdict::Valid;
}
