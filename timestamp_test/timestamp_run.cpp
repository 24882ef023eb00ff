#include "timestamp_run.h"

#include <cstring>
#include <vector>

#include "server_version.h"

namespace {

template <typename T>
void CopyBytes(const T& from, void* to) {
  static_assert(sizeof(T) == NTPPacketSize);
  std::memcpy(to, &from, NTPPacketSize);
}

}  // namespace

TTimestampTest::TTimestampTest(IDiagnosticsList& diagnostics, IVersionLabel& refVersionLabel,
                               IVersionLabel& testVersionLabel, TextLocale locale,
                               const TIPv4Resolver& resolver)
    : IdUDPClientRef(resolver),
      IdUDPClientGetNTP(resolver),
      Diagnostics(diagnostics),
      RefVersionLabel(refVersionLabel),
      TestVersionLabel(testVersionLabel),
      Locale(std::move(locale)) {}

void TTimestampTest::SetHostTexts(const std::string& referenceHost, const std::string& testHost) {
  ReferenceHostText = referenceHost;
  TestHostText = testHost;
}

void TTimestampTest::Run(const std::string& referenceHost, const std::string& testHost) {
  SetHostTexts(referenceHost, testHost);
  Diagnostics.Clear();
  Primed = false;
  SampleIndex = 0;
  do {
    TakeSample();
    ++SampleIndex;
    if (OnProgress) OnProgress(SampleIndex);
  } while (SampleIndex < SampleCount);
}

void TTimestampTest::ConnectIfNeeded(TUdpClient& client, const std::string& host,
                                     IVersionLabel& label) {
  client.SetHost(host);
  if (client.Connected()) return;
  client.Connect();
  label.SetVersion(GetServerVersion(client));
  label.RepaintNow();
}

void TTimestampTest::TakeSample() {
  ConnectIfNeeded(IdUDPClientRef, ReferenceHostText, RefVersionLabel);
  ConnectIfNeeded(IdUDPClientGetNTP, TestHostText, TestVersionLabel);

  RefPacket = TNTPPacket{};
  RefPacket.LiVnMode = NTPClientRequestByte0;
  const TClockReading sendReading = ReadUtcClock();
  const double sendTime = DateTimeFromReading(sendReading);
  DateTimeToNTP(sendTime, RefPacket.TransmitTimestamp);
  const TNTPPacket request = RefPacket;

  CopyBytes(RefPacket, RefSendBuffer.data());
  CopyBytes(RefPacket, TestSendBuffer.data());

  IdUDPClientRef.SendBuffer(RefSendBuffer);
  IdUDPClientRef.ReceiveBuffer(RefReceiveBuffer, ReplyWaitMs);
  const TClockReading receiveReading = ReadUtcClock();
  const double receiveTime = DateTimeFromReading(receiveReading);

  IdUDPClientGetNTP.SendBuffer(TestSendBuffer);
  IdUDPClientGetNTP.ReceiveBuffer(TestReceiveBuffer, ReplyWaitMs);

  std::memcpy(&RefPacket, RefReceiveBuffer.data(), NTPPacketSize);
  std::memcpy(&TestPacket, TestReceiveBuffer.data(), NTPPacketSize);
  TNTPTimestamp receiveStamp;
  DateTimeToNTP(receiveTime, receiveStamp);

  if (!Primed) {
    Primed = true;
    SampleIndex = 0;
    return;
  }

  const int i = SampleIndex;
  RefMidTimes[i] =
      (NTPToDateTime(RefPacket.ReceiveTimestamp) + NTPToDateTime(RefPacket.TransmitTimestamp)) *
      HalfMicrosecondsPerDay;
  SendTimes[i] = sendTime * MicrosecondsPerDay;
  ServerRXTimes[i] = NTPToDateTime(TestPacket.ReceiveTimestamp) * MicrosecondsPerDay;
  ServerTXTimes[i] = NTPToDateTime(TestPacket.TransmitTimestamp) * MicrosecondsPerDay;
  ReceiveTimes[i] = receiveTime * MicrosecondsPerDay;

  if (i <= QuickCheckSlot) PrintQuickCheck(receiveStamp);
  if (OnCallStored) {
    OnCallStored(TCallRecord{i, sendReading, receiveReading, request, RefPacket, TestPacket});
  }
}

void TTimestampTest::PrintQuickCheck(const TNTPTimestamp& receiveStamp) {
  Diagnostics.Clear();
  Diagnostics.Append("Ref: " + NTPTimestampToText(TestPacket.ReferenceTimestamp, Locale));
  Diagnostics.Append("Org: " + NTPTimestampToText(TestPacket.OriginateTimestamp, Locale));
  Diagnostics.Append(" RX: " + NTPTimestampToText(TestPacket.ReceiveTimestamp, Locale));
  Diagnostics.Append(" TX: " + NTPTimestampToText(TestPacket.TransmitTimestamp, Locale));
  Diagnostics.Append("Rcv: " + NTPTimestampToText(receiveStamp, Locale));
}

TSampleView TTimestampTest::Samples() const {
  return {SendTimes, ReceiveTimes, RefMidTimes, ServerRXTimes, ServerTXTimes};
}

TRunAnalysis TTimestampTest::ShowResults(const TResultSeries& series) const {
  const TRunAnalysis r = AnalyseSamples(Samples());

  std::vector<TChartPoint> serverPoints(BinCount);
  std::vector<TChartPoint> clientPoints(BinCount);
  for (int j = 0; j < BinCount; ++j) {
    serverPoints[j] = {BinPosition(j, r.ServerScale), static_cast<double>(r.ServerCounts[j])};
    clientPoints[j] = {BinPosition(j, r.ClientScale), static_cast<double>(r.ClientCounts[j])};
  }
  series.Series1.Replace(serverPoints);
  series.FastLineSeries2.Replace(serverPoints);
  series.FastLineSeries1.Replace(clientPoints);

  std::vector<TChartPoint> rxPoints(SampleCount);
  std::vector<TChartPoint> txPoints(SampleCount);
  for (int k = 0; k < SampleCount; ++k) {
    rxPoints[k] = {static_cast<double>(k), r.RXOffsets[k]};
    txPoints[k] = {static_cast<double>(k), r.TXOffsets[k]};
  }
  series.FastLineSeries3.Replace(rxPoints);
  series.Series2.Replace(txPoints);
  return r;
}
