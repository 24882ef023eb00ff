#pragma once
// What the interleaved pairs of a run tell about the test server, per slot and in all: the
// transmit timestamp error of each reply answered interleaved, the server's true TX - RX, their
// statistics, and the histogram of the error.
#include <array>
#include <cstdint>

#include "call_record.h"
#include "exact_values.h"
#include "run_analysis.h"
#include "summary_stats.h"

struct TInterleavedValues {
  int Pairs = 0;                        // stored calls that asked with a pair
  TExactValues::TNsArray TxErrorNs{};   // true transmit time - Transmit Timestamp of A's reply
  TExactValues::TNsArray TrueTxRxNs{};  // true transmit time - Receive Timestamp of A's reply
  TSlotSet Answered{};                  // the slots whose pair was answered interleaved

  // Takes the call's pair; a call without one adds nothing.
  void Add(const TCallRecord& call);
  int AnsweredCount() const;
};

struct TInterleavedSummary {
  int Pairs = 0;
  int Answered = 0;
  TSummaryStats TxErrorUs;  // over the answered pairs; all zero when none was
  TSummaryStats TrueTxRxUs;
};

TInterleavedSummary SummariseInterleaved(const TInterleavedValues& values);

// The TX error histogram on the server histogram's scales and 321 bins, in microseconds.
struct TTxErrorHistogram {
  double Scale = 0;
  std::array<std::int32_t, BinCount> Counts{};
};

TTxErrorHistogram TxErrorHistogram(const TInterleavedValues& values);
