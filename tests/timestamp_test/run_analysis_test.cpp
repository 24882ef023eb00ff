// The analysis of a run's sample store: differences, scales, histograms, offsets.
#include "run_analysis.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace {

// A zero store with setters for the two differences of a slot.
struct TStore {
  TSampleArray SendTimes{}, ReceiveTimes{}, RefMidTimes{}, ServerRXTimes{}, ServerTXTimes{};

  TSampleView View() const {
    return {SendTimes, ReceiveTimes, RefMidTimes, ServerRXTimes, ServerTXTimes};
  }
  // Base: the absolute time the difference starts from (a run's are about 3.47e15 us).
  void SetClientDiff(int slot, double diff, double base = 0) {
    SendTimes[slot] = base;
    ReceiveTimes[slot] = base + diff;
  }
  void SetServerDiff(int slot, double diff, double base = 0) {
    ServerRXTimes[slot] = base;
    ServerTXTimes[slot] = base + diff;
  }
};

int Total(const std::array<std::int32_t, BinCount>& counts) {
  return std::accumulate(counts.begin(), counts.end(), 0);
}

class Analysis : public ::testing::Test {
 protected:
  std::unique_ptr<TStore> Store = std::make_unique<TStore>();
};

}  // namespace

TEST_F(Analysis, AllZeroStore) {
  const TRunAnalysis r = AnalyseSamples(Store->View());
  EXPECT_EQ(r.ServerMax, 0.0);
  EXPECT_EQ(r.ClientMax, 0.0);
  EXPECT_EQ(r.ServerScale, 5.0);
  EXPECT_EQ(r.ClientScale, 2000.0);
  EXPECT_EQ(r.ServerCounts[120], 2500);
  EXPECT_EQ(r.ClientCounts[120], 2500);
  EXPECT_EQ(Total(r.ServerCounts), 2500);
  EXPECT_EQ(Total(r.ClientCounts), 2500);
  for (int k = 0; k < SampleCount; ++k) {
    ASSERT_EQ(r.RXOffsets[k], 0.0);
    ASSERT_EQ(r.TXOffsets[k], 0.0);
  }
}

TEST_F(Analysis, ScalesAreTheFirstBoundTheMaximumLiesStrictlyBelow) {
  struct TCase {
    double Max;
    double ServerScale;
    double ClientScale;
  } cases[] = {
      {-3, 5, 2000},        {4.99, 5, 2000},      {5, 10, 2000},      {9.5, 10, 2000},
      {10, 20, 2000},       {49.9, 50, 2000},     {199, 200, 2000},   {999, 1000, 2000},
      {1999.9, 2000, 2000}, {2000, 5000, 5000},   {4999, 5000, 5000}, {5000, 5000, 10000},
      {19999, 5000, 20000}, {20000, 5000, 50000}, {1e6, 5000, 50000}, {1e15, 5000, 50000},
  };
  for (const auto& c : cases) {
    // Negative maxima need every slot negative; otherwise one slot carries the maximum.
    const double rest = c.Max < 0 ? c.Max : 0.0;
    for (int i = 0; i < SampleCount; ++i) {
      Store->SetServerDiff(i, rest);
      Store->SetClientDiff(i, rest);
    }
    Store->SetServerDiff(1234, c.Max);
    Store->SetClientDiff(1234, c.Max);
    const TRunAnalysis r = AnalyseSamples(Store->View());
    EXPECT_EQ(r.ServerMax, c.Max);
    EXPECT_EQ(r.ClientMax, c.Max);
    EXPECT_EQ(r.ServerScale, c.ServerScale) << "max " << c.Max;
    EXPECT_EQ(r.ClientScale, c.ClientScale) << "max " << c.Max;
  }
}

TEST(BinIndex, RoundsHalfToEvenOnItsScaleThenClamps) {
  // A bin is scale / 200 wide; both end bins take everything beyond them.
  const struct {
    double Diff;
    double Scale;
    int Bin;  // the bin number, -120..200
  } cases[] = {
      // On a scale of 200 the bin number is the difference itself.
      {0.5, 200, 0},
      {1.5, 200, 2},
      {2.5, 200, 2},
      {-0.5, 200, 0},
      {-1.5, 200, -2},
      {-2.5, 200, -2},
      {199.5, 200, 200},
      {200.5, 200, 200},
      {-119.5, 200, -120},
      {-120.5, 200, -120},
      {0.4999, 200, 0},
      {1e300, 200, 200},
      {-1e300, 200, -120},
      {3e9, 200, 200},
      {-3e9, 200, -120},
      // 10 us bins, the client differences' smallest scale.
      {5, 2000, 0},
      {15, 2000, 2},
      {25, 2000, 2},
      {-5, 2000, 0},
      {35, 2000, 4},
      {1995, 2000, 200},
      {1985, 2000, 198},
      {2500, 2000, 200},
      {-2000, 2000, -120},
      {-1195, 2000, -120},
      {-1185, 2000, -118},
      {-1e300, 2000, -120},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BinIndex(c.Diff, c.Scale), c.Bin + ZeroBinIndex) << c.Diff << " on " << c.Scale;
  }
}

TEST_F(Analysis, CountsEverySlotOnItsScale) {
  // Client differences as a run has them: absolute times near 3.47e15 us.
  const double diffs[] = {5, 15, 25, -5, 1995, -2000, -1e300};
  for (int i = 0; i < 7; ++i) Store->SetClientDiff(100 + i, diffs[i], 3.47e15);
  const TRunAnalysis r = AnalyseSamples(Store->View());
  ASSERT_EQ(r.ClientScale, 2000);
  EXPECT_EQ(r.ClientCounts[120], 2493 + 2);  // the zero slots, 5 and -5
  EXPECT_EQ(r.ClientCounts[122], 2);
  EXPECT_EQ(r.ClientCounts[320], 1);
  EXPECT_EQ(r.ClientCounts[0], 2);
  EXPECT_EQ(Total(r.ClientCounts), 2500);
}

TEST_F(Analysis, HugeServerDifferencesClampToTheEndBins) {
  Store->SetServerDiff(7, 1e15);
  Store->SetServerDiff(8, -1e15);
  const TRunAnalysis r = AnalyseSamples(Store->View());
  EXPECT_EQ(r.ServerScale, 5000);
  EXPECT_EQ(r.ServerCounts[320], 1);
  EXPECT_EQ(r.ServerCounts[0], 1);
  EXPECT_EQ(r.ServerCounts[120], 2498);
}

TEST_F(Analysis, SlotZeroCountsLikeEveryOtherSlot) {
  Store->SetServerDiff(0, 3, 3.47e15);
  Store->SetClientDiff(0, 40);
  Store->RefMidTimes[0] = 3.47e15 - 100;
  const TRunAnalysis r = AnalyseSamples(Store->View());
  EXPECT_EQ(r.ServerMax, 3);
  EXPECT_EQ(r.ServerCounts[120 + 120], 1);  // 3 us on the 5 us scale: bin 120
  EXPECT_EQ(r.ClientCounts[120 + 4], 1);
  EXPECT_EQ(r.RXOffsets[0], 100);
  EXPECT_EQ(r.TXOffsets[0], 103);
}

TEST_F(Analysis, DifferencesAndOffsetsPerSlot) {
  Store->SendTimes[5] = 100;
  Store->ReceiveTimes[5] = 350;
  Store->RefMidTimes[5] = 1000;
  Store->ServerRXTimes[5] = 990;
  Store->ServerTXTimes[5] = 1012.5;
  const TRunAnalysis r = AnalyseSamples(Store->View());
  EXPECT_EQ(r.ClientDiffs[5], 250);
  EXPECT_EQ(r.ServerDiffs[5], 22.5);
  EXPECT_EQ(r.RXOffsets[5], -10);
  EXPECT_EQ(r.TXOffsets[5], 12.5);
  EXPECT_EQ(r.ServerScale, 50);
  EXPECT_EQ(r.ServerCounts[120 + 90], 1);  // 22.5 * 200 / 50
}

TEST(BinPosition, IsBinNumberTimesScaleOver200) {
  EXPECT_EQ(BinPosition(0, 5), -3.0);
  EXPECT_EQ(BinPosition(120, 5), 0.0);
  EXPECT_EQ(BinPosition(320, 5), 5.0);
  EXPECT_EQ(BinPosition(0, 50000), -30000.0);
  EXPECT_EQ(BinPosition(121, 50000) - BinPosition(120, 50000), 250.0);
  // The multiplication comes first: (1 * 10) / 200, not 1 * (10 / 200) rounded differently.
  EXPECT_EQ(BinPosition(123, 10), 3.0 * 10.0 / 200.0);
}
