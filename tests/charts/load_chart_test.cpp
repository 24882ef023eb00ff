#include "load_chart.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

// The leftmost column in rows [top, bottom) holding a pixel of colour; -1 when none does.
int LeftmostColumnOf(const QImage& image, int top, int bottom, QColor colour) {
  for (int x = 0; x < image.width(); ++x) {
    for (int y = top; y < bottom; ++y) {
      if (image.pixelColor(x, y) == colour) return x;
    }
  }
  return -1;
}

// The two charts share the rate axis: a rate sits at the same column in both, however wide
// the labels of their value axes are (here "8" against "10000").
TEST(LoadChart, BothChartsPutARateAtTheSameColumn) {
  const std::vector<TLoadChartStep> steps{
      {1000, 0, 20, 900, 5, 30}, {2000, 0, 25, 2000, 6, 40}, {4000, 6.5, 30, 3000, 7, 50}};
  const QImage image = RenderLoadChart(steps, true);
  ASSERT_EQ(image.size(), QSize(LoadChartWidth, LoadChartHeight));
  const int loss = LeftmostColumnOf(image, 0, LossChartHeight, QColor(200, 30, 30));
  // Above the server chart's legend, whose markers share the lines' colours.
  const int txRx =
      LeftmostColumnOf(image, LossChartHeight, LoadChartHeight - 80, QColor(20, 60, 180));
  ASSERT_GE(loss, 0);
  ASSERT_GE(txRx, 0);
  EXPECT_NEAR(loss, txRx, 1);
}

}  // namespace
