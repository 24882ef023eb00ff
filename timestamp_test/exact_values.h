#pragma once
// Per-slot differences of a run without the rounding of the sample store: NTP timestamps
// subtracted as 64-bit fixed-point numbers and the client's own times (the kernel's stamps
// where it gave them, client_times.h) at full resolution, all in integer nanoseconds. Built
// from the raw call records of the run's paired calls, those whose replies from both servers
// were valid samples (reply_quality.h): no other slot has values.
#include <array>
#include <cstdint>

#include "call_record.h"
#include "ntp_header.h"
#include "run_analysis.h"

// Which slots of a run hold a value.
using TSlotSet = std::array<bool, SampleCount>;

struct TExactValues {
  using TNsArray = std::array<std::int64_t, SampleCount>;
  TNsArray ServerDiffNs{};  // test server TX - RX
  TNsArray RXOffsetNs{};    // test server RX - reference mid time
  TNsArray TXOffsetNs{};    // test server TX - reference mid time
  TNsArray ClientDiffNs{};  // local receive - send of the reference server's request
  // Test server: its request's local receive - send minus its TX - RX (the true TX of a pair
  // answered interleaved): the time on the path, both ways.
  TNsArray PathDelayNs{};
  TSlotSet Stored{};
  // Where the client times of the stored slots came from, per server.
  TStampTally ReferenceStamps;
  TStampTally ServerStamps;

  void Add(const TCallRecord& call);
  // The slots that hold values.
  int StoredSlots() const;
};
