#pragma once
// The clock-sequence command: the wall clock's single-thread test as the window runs it, the
// same loop on other clocks, and the cross-CPU warp test, as text lines or one JSON object.
#include <ostream>

#include "cli_options.h"
#include "clock_sequence.h"
#include "exit_codes.h"
#include "text_sinks.h"

// Prints the lines of the window's diagnostics list as they come; 0 on a pass, 3 when the
// clock stepped backwards.
template <typename TClock>
int ClockSequenceCommand(TClock& clock, std::ostream& out,
                         std::int32_t readings = ClockSequenceReadings) {
  TStreamDiagnostics lines(out);
  return ClockSequenceExitCode(ClockSequenceTest(clock, lines, TextLocale{}, readings));
}

// 0 when every chosen clock passed, 3 when one stepped back, 2 for a clock or a number of
// threads this system cannot give.
int ClockSequenceCommand(const TClockSequenceOptions& options, std::ostream& out,
                         std::ostream& err);
