#pragma once
// The core's screen interfaces as the command line needs them: lines kept or printed,
// a version text kept.
#include <ostream>
#include <string>
#include <vector>

#include "ui_sinks.h"

class TLineDiagnostics : public IDiagnosticsList {
 public:
  void Clear() override { Lines.clear(); }
  void Append(const std::string& line) override { Lines.push_back(line); }
  void RepaintNow() override {}

  std::vector<std::string> Lines;
};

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

class TTextVersionLabel : public IVersionLabel {
 public:
  void SetVersion(const std::string& text) override { Text = text; }
  void RepaintNow() override {}

  std::string Text;
};
