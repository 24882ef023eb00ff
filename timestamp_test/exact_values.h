#pragma once
// Per-slot differences of a run without the rounding of the sample store: NTP timestamps
// subtracted as 64-bit fixed-point numbers and the local clock at its full resolution, all in
// integer nanoseconds. Built from the raw call records of the run's paired calls, those whose
// replies from both servers were valid samples (reply_quality.h): no other slot has values.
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
  TNsArray ClientDiffNs{};  // local receive - send reading
  TSlotSet Stored{};

  void Add(const TCallRecord& call);
  // The slots that hold values.
  int StoredSlots() const;
};
