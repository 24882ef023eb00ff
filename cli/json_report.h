#pragma once
// The run as one JSON object with snake_case keys: servers, quick check, the sample store,
// the analysis, the summary, reply checks and the exact values, and for a run with interleaved
// pairs their figures. Doubles are written so that they read back to the same value.
#include <ostream>

#include "run_result.h"

void WriteJsonReport(const TRunResult& result, std::ostream& out);
