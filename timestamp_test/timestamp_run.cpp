#include "timestamp_run.h"

#include <stdexcept>

#include "clocks.h"
#include "reply_warnings.h"
#include "server_version.h"

namespace {

// Runs action; a socket error on its way out names the server whose client raised it.
template <typename TAction>
void ForServer(const char* server, const std::string& host, TAction&& action) {
  try {
    action();
  } catch (ESocketError& error) {
    error.NameServer(server, host);
    throw;
  }
}

constexpr const char* ReferenceServerName = "reference server";
constexpr const char* TestServerName = "test server";

}  // namespace

TTimestampTest::TTimestampTest(IDiagnosticsList& diagnostics, IVersionLabel& refVersionLabel,
                               IVersionLabel& testVersionLabel, TextLocale locale,
                               const THostResolver& resolver)
    : IdUDPClientRef(resolver),
      IdUDPClientGetNTP(resolver),
      Diagnostics(diagnostics),
      RefVersionLabel(refVersionLabel),
      TestVersionLabel(testVersionLabel),
      Locale(std::move(locale)) {}

void TTimestampTest::SetPorts(int referencePort, int testPort) {
  IdUDPClientRef.SetPort(referencePort);
  IdUDPClientGetNTP.SetPort(testPort);
}

void TTimestampTest::SetReferenceNts(std::optional<TNtsLinkOptions> options) {
  RefNts = options ? std::make_unique<TNtsLink>(std::move(*options)) : nullptr;
  RefLink.SetNts(RefNts.get());
}

void TTimestampTest::SetTestNts(std::optional<TNtsLinkOptions> options) {
  TestNtsLink = options ? std::make_unique<TNtsLink>(std::move(*options)) : nullptr;
  TestLink.SetNts(TestNtsLink.get());
}

void TTimestampTest::Run(const std::string& referenceHost, const std::string& testHost, int calls) {
  StartRun(referenceHost, testHost);
  for (int call = 0; call < calls && !RunComplete(); ++call) NextCall();
}

void TTimestampTest::StartRun(const std::string& referenceHost, const std::string& testHost) {
  ReferenceHostText = referenceHost;
  TestHostText = testHost;
  Diagnostics.Clear();
  Store.Primed = false;
  Store.SampleIndex = 0;
  Quality = {};
  Exact = {};
  Interleaved = {};
}

void TTimestampTest::NextCall() {
  if (RunComplete()) throw std::logic_error("the run has made all its calls");
  TakeSample();
  ++Store.SampleIndex;
  if (OnProgress) OnProgress(Store.SampleIndex);
}

void TTimestampTest::ConnectIfNeeded(TUdpClient& client, const std::string& host,
                                     IVersionLabel& label) {
  client.SetHost(host);
  if (client.Connected()) return;
  client.Connect();
  label.SetVersion(GetServerVersion(client));
  label.RepaintNow();
}

void TTimestampTest::StartNts(TNtsLink* nts, TUdpClient& client, const std::string& host) {
  if (!nts) return;
  nts->Start(host);
  const TNtsLinkReport where = nts->Report();
  client.SetHost(where.NtpHost);
  if (client.Port() != where.NtpPort) {
    client.Disconnect();
    client.SetPort(where.NtpPort);
  }
}

void TTimestampTest::TakeSample() {
  // NTS servers: a key exchange at the run's first call, before their clients connect.
  if (!Store.Primed) {
    StartNts(RefNts.get(), IdUDPClientRef, ReferenceHostText);
    StartNts(TestNtsLink.get(), IdUDPClientGetNTP, TestHostText);
  }
  const std::string& refNtpHost = RefNts ? IdUDPClientRef.Host() : ReferenceHostText;
  const std::string& testNtpHost = TestNtsLink ? IdUDPClientGetNTP.Host() : TestHostText;
  ForServer(ReferenceServerName, ReferenceHostText,
            [&] { ConnectIfNeeded(IdUDPClientRef, refNtpHost, RefVersionLabel); });
  ForServer(TestServerName, TestHostText,
            [&] { ConnectIfNeeded(IdUDPClientGetNTP, testNtpHost, TestVersionLabel); });

  TNTPPacket request{};
  request.LiVnMode = NTPClientRequestByte0;
  const TClockReading sendReading = ReadUtcClock();
  const double sendTime = DateTimeFromReading(sendReading);
  DateTimeToNTP(sendTime, request.TransmitTimestamp);
  PacketToBuffer(request, State.Request);

  int refReplyLength = 0;
  ForServer(ReferenceServerName, ReferenceHostText,
            [&] { refReplyLength = RefLink.Transact(State.Request, State.RefReply, ReplyWaitMs); });
  const TClockReading receiveReading = ReadUtcClock();
  const double receiveTime = DateTimeFromReading(receiveReading);

  int testReplyLength = 0;
  ForServer(TestServerName, TestHostText, [&] {
    testReplyLength = TestKind == TExchangeKind::InterleavedPair
                          ? Pair.Ask(TestLink, State.TestReply, ReplyWaitMs)
                          : TestLink.Transact(State.Request, State.TestReply, ReplyWaitMs);
  });

  const TNTPPacket refReply = PacketOf(State.RefReply);
  const TNTPPacket testReply = PacketOf(State.TestReply);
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
  const TPairRecord pair = Pair.Record();
  const TCallRecord call{i,
                         sendReading,
                         receiveReading,
                         request,
                         refReply,
                         testReply,
                         refReplyLength,
                         testReplyLength,
                         TestKind == TExchangeKind::InterleavedPair ? &pair : nullptr};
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
