#pragma once
// The human-readable report of a run: the two version strings, the quick check lines as the
// window prints them, the histogram scales, order statistics of the exact values, and the
// stale, kiss-o'-death and invalid reply counts.
#include <ostream>

#include "run_result.h"

void WritePlainReport(const TRunResult& result, std::ostream& out);
