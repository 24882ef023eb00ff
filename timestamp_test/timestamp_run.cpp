#include "timestamp_run.h"

#include <memory>
#include <stdexcept>
#include <type_traits>

#include "clocks.h"
#include "reply_warnings.h"

TTimestampTest::TTimestampTest(IDiagnosticsList& diagnostics, IVersionLabel& refVersionLabel,
                               IVersionLabel& testVersionLabel, TextLocale locale,
                               const THostResolver& resolver)
    : ReferenceServer("reference server", refVersionLabel, resolver, RequestHistoryLength),
      TestServer("test server", testVersionLabel, resolver, RequestHistoryLength),
      Diagnostics(diagnostics),
      Locale(std::move(locale)) {}

void TTimestampTest::SetPorts(int referencePort, int testPort) {
  ReferenceServer.SetPort(referencePort);
  TestServer.SetPort(testPort);
}

void TTimestampTest::Run(const std::string& referenceHost, const std::string& testHost, int calls) {
  StartRun(referenceHost, testHost);
  for (int call = 0; call < calls && !RunComplete(); ++call) NextCall();
}

void TTimestampTest::StartRun(const std::string& referenceHost, const std::string& testHost) {
  ReferenceServer.SetHost(referenceHost);
  TestServer.SetHost(testHost);
  Diagnostics.Clear();
  Store.Primed = false;
  Store.SampleIndex = 0;
  Quality = {};
  // Cleared where they lie: assigning {} would first build each ~100 kB value on the stack.
  static_assert(std::is_trivially_destructible_v<TExactValues> &&
                std::is_trivially_destructible_v<TInterleavedValues>);
  std::construct_at(&Exact);
  std::construct_at(&Interleaved);
}

void TTimestampTest::NextCall() {
  if (RunComplete()) throw std::logic_error("the run has made all its calls");
  TakeSample();
  ++Store.SampleIndex;
  if (OnProgress) OnProgress(Store.SampleIndex);
}

void TTimestampTest::TakeSample() {
  // The links start at the run's first call (NTS: the key exchange), before the clients connect.
  if (!Store.Primed) {
    ReferenceServer.StartLink();
    TestServer.StartLink();
  }
  ReferenceServer.Prepare();
  TestServer.Prepare();

  TNTPPacket request{};
  request.LiVnMode = NTPClientRequestByte0;
  const TClockReading sendReading = ReadUtcClock();
  const double sendTime = DateTimeFromReading(sendReading);
  DateTimeToNTP(sendTime, request.TransmitTimestamp);
  PacketToBuffer(request, Request);

  const int refReplyLength = ReferenceServer.Ask(Request, ReplyWaitMs);
  const TClockReading receiveReading = ReadUtcClock();
  const double receiveTime = DateTimeFromReading(receiveReading);

  const int testReplyLength = TestServer.Ask(Request, ReplyWaitMs);

  const TNTPPacket refReply = PacketOf(ReferenceServer.Reply());
  const TNTPPacket testReply = PacketOf(TestServer.Reply());
  TNTPTimestamp receiveStamp;
  DateTimeToNTP(receiveTime, receiveStamp);

  if (!Store.Primed) {
    Store.Primed = true;
    Store.SampleIndex = 0;
    return;
  }

  const int i = Store.SampleIndex;
  Store.RefMidTimes[i] =
      (NTPToDateTime(refReply.ReceiveTimestamp) + NTPToDateTime(refReply.TransmitTimestamp)) *
      HalfMicrosecondsPerDay;
  Store.SendTimes[i] = sendTime * MicrosecondsPerDay;
  Store.ServerRXTimes[i] = NTPToDateTime(testReply.ReceiveTimestamp) * MicrosecondsPerDay;
  Store.ServerTXTimes[i] = NTPToDateTime(testReply.TransmitTimestamp) * MicrosecondsPerDay;
  Store.ReceiveTimes[i] = receiveTime * MicrosecondsPerDay;

  if (i <= QuickCheckSlot) PrintQuickCheck(testReply, receiveStamp);
  const TPairRecord pair = TestServer.Pair();
  const TCallRecord call{i,
                         sendReading,
                         receiveReading,
                         request,
                         refReply,
                         testReply,
                         refReplyLength,
                         testReplyLength,
                         TestServer.Exchange() == TExchangeKind::InterleavedPair ? &pair : nullptr,
                         TestServer.RequestSent(),
                         ReferenceServer.ClientTimes(),
                         TestServer.ClientTimes()};
  Quality.Add(call);
  if (IsPairedCall(call)) Exact.Add(call);
  Interleaved.Add(call);
  if (OnCallStored) OnCallStored(call);
}

void TTimestampTest::PrintQuickCheck(const TNTPPacket& testReply,
                                     const TNTPTimestamp& receiveStamp) {
  Diagnostics.Clear();
  Diagnostics.Append("Ref: " + NTPTimestampToText(testReply.ReferenceTimestamp, Locale));
  Diagnostics.Append("Org: " + NTPTimestampToText(testReply.OriginateTimestamp, Locale));
  Diagnostics.Append(" RX: " + NTPTimestampToText(testReply.ReceiveTimestamp, Locale));
  Diagnostics.Append(" TX: " + NTPTimestampToText(testReply.TransmitTimestamp, Locale));
  Diagnostics.Append("Rcv: " + NTPTimestampToText(receiveStamp, Locale));
}

TSampleView TTimestampTest::Samples() const {
  return {Store.SendTimes, Store.ReceiveTimes, Store.RefMidTimes, Store.ServerRXTimes,
          Store.ServerTXTimes};
}

void TTimestampTest::AppendReplyWarnings() {
  for (const std::string& line : ReplyWarningLines(Quality, Store.SampleIndex - 1)) {
    Diagnostics.Append(line);
  }
}

TRunAnalysis TTimestampTest::Analyse() const {
  return AnalyseSamples(Samples());
}

TRunAnalysis TTimestampTest::ShowResults(const TResultSeries& series) const {
  const TRunAnalysis analysis = Analyse();
  FillResultSeries(analysis, series);
  return analysis;
}
