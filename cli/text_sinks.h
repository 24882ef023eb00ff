#pragma once
// The core's screen interfaces as the command line needs them: lines printed at once, or
// lines and version texts kept (recording_sinks.h) for the report.
#include <ostream>
#include <string>

#include "recording_sinks.h"
#include "ui_sinks.h"

// Prints every appended line at once, so that a long test shows its start before its end.
class TStreamDiagnostics : public IDiagnosticsList {
 public:
  explicit TStreamDiagnostics(std::ostream& out) : Out(out) {}
  void Clear() override {}
  void Append(const std::string& line) override { Out << line << '\n' << std::flush; }
  void RepaintNow() override { Out.flush(); }

 private:
  std::ostream& Out;
};
