#pragma once
// The timestamp test: runs of 2500 paired exchanges with a reference server and a test
// server, the sample store they fill, and the exchange state. One object owns it all; the
// window (or the CLI) holds one and calls Run, then ShowResults.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "clocks.h"
#include "ntp_definitions.h"
#include "run_analysis.h"
#include "text_locale.h"
#include "udp_client.h"
#include "ui_sinks.h"

inline constexpr int ReplyWaitMs = 48;
inline constexpr int QuickCheckSlot = 1;

// What one stored call saw, raw, for callers that want more than the sample store keeps
// (exact values, reply checks). Reported after the call's slot is stored.
struct TCallRecord {
  int Slot;
  TClockReading SendReading;     // the reading behind the stored send time
  TClockReading ReceiveReading;  // the reading behind the stored receive time
  const TNTPPacket& Request;
  const TNTPPacket& RefReply;
  const TNTPPacket& TestReply;
};

class TTimestampTest {
 public:
  TTimestampTest(IDiagnosticsList& diagnostics, IVersionLabel& refVersionLabel,
                 IVersionLabel& testVersionLabel, TextLocale locale = {},
                 const TIPv4Resolver& resolver = SystemResolver());

  // One run: clears the diagnostics list, makes one warm-up call and 2499 stored calls
  // (slots 1..2499) with the hosts as typed. Socket errors end it, keeping what was done.
  void Run(const std::string& referenceHost, const std::string& testHost);

  // One paired exchange with the hosts last given to Run or SetHostTexts.
  void TakeSample();
  void SetHostTexts(const std::string& referenceHost, const std::string& testHost);

  // Analyses the store and refills the five result series; returns the analysis. The series
  // keep the names that the window's charts give them.
  struct TResultSeries {
    IChartSeries& Series1;          // log server histogram
    IChartSeries& FastLineSeries1;  // log client histogram
    IChartSeries& FastLineSeries2;  // linear server histogram
    IChartSeries& FastLineSeries3;  // RX offsets
    IChartSeries& Series2;          // TX offsets
  };
  TRunAnalysis ShowResults(const TResultSeries& series) const;

  TSampleView Samples() const;

  // Called after every call of a run with the number of calls made so far (1..2500).
  std::function<void(int callsDone)> OnProgress;
  // Called after every stored call.
  std::function<void(const TCallRecord&)> OnCallStored;

  TUdpClient IdUDPClientRef;     // the reference server's client
  TUdpClient IdUDPClientGetNTP;  // the test server's client

  // Exchange buffers and sample store, in the order the exchange documents them.
  std::array<std::uint8_t, NTPPacketSize> RefReceiveBuffer{};
  std::array<std::uint8_t, NTPPacketSize> RefSendBuffer{};
  std::array<std::uint8_t, NTPPacketSize> TestReceiveBuffer{};
  std::array<std::uint8_t, NTPPacketSize> TestSendBuffer{};
  TSampleArray SendTimes{};
  TSampleArray ReceiveTimes{};
  std::int32_t SampleIndex = 0;
  TSampleArray RefMidTimes{};
  TSampleArray ServerRXTimes{};
  TSampleArray ServerTXTimes{};
  TNTPPacket RefPacket{};
  TNTPPacket TestPacket{};
  bool Primed = false;

 private:
  void ConnectIfNeeded(TUdpClient& client, const std::string& host, IVersionLabel& label);
  void PrintQuickCheck(const TNTPTimestamp& receiveStamp);

  IDiagnosticsList& Diagnostics;
  IVersionLabel& RefVersionLabel;
  IVersionLabel& TestVersionLabel;
  TextLocale Locale;
  std::string ReferenceHostText = TUdpClient::DefaultHost;
  std::string TestHostText = TUdpClient::DefaultHost;
};
