#pragma once
// Threshold ranges in the syntax of the monitoring-plugins project: "10" (alert outside
// 0..10), "10:" (below 10), "~:10" (above 10), "10:20" (outside 10..20), "@10:20" (inside
// 10..20, ends included). Ends are decimal numbers, possibly negative.
#include <string>
#include <string_view>

struct TThresholdRange {
  std::string Text;  // as given, for the performance data
  double Start = 0;
  double End = 0;
  bool StartUnbounded = false;  // "~"
  bool EndUnbounded = false;    // nothing after the colon
  bool AlertInside = false;     // "@"

  // Whether a value raises the alert this range stands for.
  bool Alerts(double value) const;
};

// Throws std::invalid_argument naming what is wrong with the text.
TThresholdRange ParseThresholdRange(std::string_view text);
