#pragma once
// The timestamp test: runs of 2500 paired exchanges with a reference server and a test
// server, the sample store they fill, the exchange state, and what the run's replies say
// about their servers (stale, kiss-o'-death and invalid replies, exact values, the transmit
// error of interleaved pairs). One object owns it all; the window (or the CLI) holds one and
// calls Run, then ShowResults.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "call_record.h"
#include "clock_reading.h"
#include "exact_values.h"
#include "exchange_kind.h"
#include "interleaved_values.h"
#include "ntp_definitions.h"
#include "reply_quality.h"
#include "result_series.h"
#include "run_analysis.h"
#include "run_server.h"
#include "text_locale.h"
#include "udp_client.h"
#include "ui_sinks.h"

inline constexpr int ReplyWaitMs = 48;
inline constexpr int QuickCheckSlot = 1;
// How many of a client's latest request stamps a late reply is recognised for: four runs of
// plain requests, one of interleaved pairs (four stamps a call).
inline constexpr std::size_t RequestHistoryLength = 4 * SampleCount;

// The sample store, in microseconds: a run fills slots 1..2499.
struct TSampleStore {
  TSampleArray SendTimes{};
  TSampleArray ReceiveTimes{};
  std::int32_t SampleIndex = 0;  // the slot the next stored call writes
  TSampleArray RefMidTimes{};
  TSampleArray ServerRXTimes{};
  TSampleArray ServerTXTimes{};
  bool Primed = false;  // the run's warm-up call is done
};

class TTimestampTest {
 public:
  TTimestampTest(IDiagnosticsList& diagnostics, IVersionLabel& refVersionLabel,
                 IVersionLabel& testVersionLabel, TextLocale locale = {},
                 const THostResolver& resolver = SystemResolver());

  // The servers' port (123 unless set).
  void SetPorts(int referencePort, int testPort);
  // How the test server is asked (plain unless set); the reference server is always asked
  // plainly.
  void SetTestExchange(TExchangeKind kind) { TestServer.SetExchange(kind); }
  TExchangeKind TestExchange() const { return TestServer.Exchange(); }
  // NTS for a server (off unless set), whatever its kind of exchange: every run starts with a
  // key exchange with the host as typed (which throws ENtsExchangeFailed when it fails), and NTP
  // then goes where it says. Throws std::logic_error in a build without NTS.
  void SetReferenceNts(std::optional<TNtsLinkOptions> options) {
    ReferenceServer.SetNts(std::move(options));
  }
  void SetTestNts(std::optional<TNtsLinkOptions> options) { TestServer.SetNts(std::move(options)); }
  // The kernel's stamps of the client's own times for the exact values, for both servers (on
  // unless set; Linux only): off, the user-space clock gives them. From the next call on.
  void SetKernelStamps(bool on) {
    ReferenceServer.SetKernelStamps(on);
    TestServer.SetKernelStamps(on);
  }
  // The two servers of the run, read-only.
  const TRunServer& Reference() const { return ReferenceServer; }
  const TRunServer& Server() const { return TestServer; }
  // What NTS did in the last run; null for a server without it.
  const TNtsLink* ReferenceNts() const { return ReferenceServer.Nts(); }
  const TNtsLink* TestNts() const { return TestServer.Nts(); }

  // One run: clears the diagnostics list, makes one warm-up call and 2499 stored calls
  // (slots 1..2499) with the hosts as typed; a shorter run makes the first `calls` of them
  // (2..2500, the warm-up included). Socket errors end it, keeping what was done.
  void Run(const std::string& referenceHost, const std::string& testHost, int calls = SampleCount);

  // A run call by call, as Run makes it: StartRun, then NextCall until RunComplete.
  void StartRun(const std::string& referenceHost, const std::string& testHost);
  // One paired exchange; throws std::logic_error, sending nothing, once the run has made
  // its 2500 calls.
  void NextCall();
  bool RunComplete() const { return Store.SampleIndex >= SampleCount; }

  // Analyses the store.
  TRunAnalysis Analyse() const;
  // Analyses the store and refills the five result series; returns the analysis.
  TRunAnalysis ShowResults(const TResultSeries& series) const;

  // Appends to the diagnostics list a line per server that sent stale, kiss-o'-death or
  // invalid replies in the finished run; nothing after a clean run.
  void AppendReplyWarnings();

  // Read-only views of the state.
  TSampleView Samples() const;
  std::int32_t SampleIndex() const { return Store.SampleIndex; }
  // Reply checks of the stored calls of the last run, and exact values of its paired calls.
  const TReplyQuality& ReplyQuality() const { return Quality; }
  const TExactValues& ExactValues() const { return Exact; }
  // The test server's interleaved pairs in the last run (none for a plain one).
  const TInterleavedValues& InterleavedValues() const { return Interleaved; }

  // Called after every call of a run with the number of calls made so far (1..2500).
  std::function<void(int callsDone)> OnProgress;
  // Called after every stored call.
  std::function<void(const TCallRecord&)> OnCallStored;

 private:
  void TakeSample();
  void PrintQuickCheck(const TNTPPacket& testReply, const TNTPTimestamp& receiveStamp);

  TRunServer ReferenceServer;
  TRunServer TestServer;
  TPacketBuffer Request{};  // the call's request, sent to both servers
  TSampleStore Store;
  TReplyQuality Quality;
  TExactValues Exact;
  TInterleavedValues Interleaved;

  IDiagnosticsList& Diagnostics;
  TextLocale Locale;
};
