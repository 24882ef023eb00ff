#pragma once
// The three things the core shows on screen, as small interfaces. The window implements
// them with widgets; tests and the CLI with plain vectors. All text is UTF-8.
#include <string>
#include <vector>

// The diagnostics list: ordered lines, never edited, only cleared or appended to.
class IDiagnosticsList {
 public:
  virtual ~IDiagnosticsList() = default;
  virtual void Clear() = 0;
  virtual void Append(const std::string& line) = 0;
  // Draws the list now, before the caller goes on (the caller holds the GUI thread).
  virtual void RepaintNow() = 0;
};

// A label that shows a server's version string as its caption and its tooltip.
class IVersionLabel {
 public:
  virtual ~IVersionLabel() = default;
  virtual void SetVersion(const std::string& text) = 0;
  virtual void RepaintNow() = 0;
};

struct TChartPoint {
  double X;
  double Y;
};

// One line series of a chart. Refilled whole, in one call: point-by-point refills of
// thousands of points are far too slow in common chart toolkits.
class IChartSeries {
 public:
  virtual ~IChartSeries() = default;
  virtual void Replace(const std::vector<TChartPoint>& points) = 0;
};
