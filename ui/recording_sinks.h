#pragma once
// The core's screen interfaces on plain vectors: they keep everything they are given, so that
// the command line can print it and tests and benchmarks can read it back.
#include <string>
#include <vector>

#include "ui_sinks.h"

class TRecordingDiagnostics : public IDiagnosticsList {
 public:
  void Clear() override {
    Lines.clear();
    ++Clears;
  }
  void Append(const std::string& line) override { Lines.push_back(line); }
  void RepaintNow() override { ++Repaints; }

  std::vector<std::string> Lines;
  int Clears = 0;
  int Repaints = 0;
};

class TRecordingVersionLabel : public IVersionLabel {
 public:
  void SetVersion(const std::string& text) override {
    Text = text;
    History.push_back(text);
  }
  void RepaintNow() override { ++Repaints; }

  std::string Text;
  std::vector<std::string> History;  // every text set, in order
  int Repaints = 0;
};

class TRecordingChartSeries : public IChartSeries {
 public:
  void Replace(const std::vector<TChartPoint>& points) override {
    Points = points;
    ++Replacements;
  }

  std::vector<TChartPoint> Points;
  int Replacements = 0;
};
