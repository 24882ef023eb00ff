#pragma once
// Turns the five sample arrays of a run into what the result charts show: per-slot server
// (TX - RX) and client (receive - send) differences, a full scale for each histogram from
// its largest difference, two 321-bin histograms, and the RX/TX offsets from the reference.
#include <array>
#include <cstdint>
#include <span>

inline constexpr int SampleCount = 2500;
inline constexpr int BinCount = 321;
// Index of bin number 0: bin numbers run from -120 to +200.
inline constexpr int ZeroBinIndex = 120;
inline constexpr int LowestBinNumber = -120;
inline constexpr int HighestBinNumber = 200;
inline constexpr double BinsPerScale = 200.0;

using TSampleArray = std::array<double, SampleCount>;

// Read-only view of the sample store, in microseconds.
struct TSampleView {
  const TSampleArray& SendTimes;
  const TSampleArray& ReceiveTimes;
  const TSampleArray& RefMidTimes;
  const TSampleArray& ServerRXTimes;
  const TSampleArray& ServerTXTimes;
};

struct TRunAnalysis {
  TSampleArray ServerDiffs;
  TSampleArray ClientDiffs;
  double ServerMax;
  double ClientMax;
  double ServerScale;
  double ClientScale;
  std::array<std::int32_t, BinCount> ServerCounts;
  std::array<std::int32_t, BinCount> ClientCounts;
  TSampleArray RXOffsets;
  TSampleArray TXOffsets;
};

// Full scales in microseconds, each taken when the maximum lies strictly below it; the
// last one also takes every larger maximum.
inline constexpr std::array<double, 10> ServerScales{5,   10,  20,   50,   100,
                                                     200, 500, 1000, 2000, 5000};
inline constexpr std::array<double, 5> ClientScales{2000, 5000, 10000, 20000, 50000};

TRunAnalysis AnalyseSamples(const TSampleView& samples);

// Position of bin index j (0..320) on the horizontal axis, in microseconds.
double BinPosition(int j, double scale);

// The scale of the first bound that the maximum lies strictly below, else the last.
double ChooseScale(double maximum, std::span<const double> scales);

// The index (0..320) that a difference is counted at on the given scale.
int BinIndex(double difference, double scale);
