#pragma once
// The human-readable report of a run: the two version strings, the quick check lines as the
// window prints them, the histogram scales, order statistics of the exact values (and of the
// interleaved pairs' transmit error), and the stale, kiss-o'-death and invalid reply counts.
#include <ostream>
#include <string>

#include "run_result.h"

// "The test server did not answer in interleaved mode (0 of 2499 pairs)": the report's line
// in place of the transmit error figures when no pair was answered interleaved.
std::string InterleavedFallbackLine(const TInterleavedSummary& pairs);

void WritePlainReport(const TRunResult& result, std::ostream& out);
