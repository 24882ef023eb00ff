#include "result_charts.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QChart>
#include <QLogValueAxis>
#include <QValueAxis>

#include "recording_sinks.h"
#include "timestamp_run.h"

namespace {

int CountPixels(const QImage& image, const QRect& area, QColor colour) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) == colour) ++count;
    }
  }
  return count;
}

// A finished run whose server differences are all zero (the empty store): one peak of
// 2500 at x = 0 and 320 empty bins in each histogram.
struct ChartsAfterRun : testing::Test {
  TRecordingDiagnostics Diagnostics;
  TRecordingVersionLabel RefLabel, TestLabel;
  TTimestampTest Test{Diagnostics, RefLabel, TestLabel};
  TResultCharts Charts;
};

TEST_F(ChartsAfterRun, ChartsCarryTheirTitlesAxesAndSeries) {
  struct {
    QChartView* View;
    const char* Name;
    const char* Title;
    const char* BottomTitle;
    const char* LeftTitle;
    bool Logarithmic;
    std::vector<QLineSeries*> Series;
    std::vector<QColor> Colours;
  } cases[] = {
      {Charts.Chart1(),
       "Chart1",
       "Log histogram of server (TX - RX) timestamps",
       "Microseconds",
       "",
       true,
       {Charts.Series1()},
       {Qt::red}},
      {Charts.Chart2(),
       "Chart2",
       "Log historgram of client (receive - send) times",
       "Microseconds",
       "",
       true,
       {Charts.FastLineSeries1()},
       {Qt::red}},
      {Charts.Chart3(),
       "Chart3",
       "Histogram of server (TX - RX) timestamps",
       "Microseconds",
       "",
       false,
       {Charts.FastLineSeries2()},
       {Qt::red}},
      {Charts.Chart4(),
       "Chart4",
       "Server TX (blue) & RX (red) vs. reference",
       "Index",
       "Microseconds",
       false,
       {Charts.FastLineSeries3(), Charts.Series2()},
       {Qt::red, Qt::blue}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QChart* chart = c.View->chart();
    EXPECT_EQ(c.View->objectName(), c.Name);
    EXPECT_EQ(chart->title(), c.Title);
    EXPECT_FALSE(chart->legend()->isVisible());
    const QList<QAbstractAxis*> bottom = chart->axes(Qt::Horizontal);
    const QList<QAbstractAxis*> left = chart->axes(Qt::Vertical);
    ASSERT_EQ(bottom.size(), 1);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(bottom[0]->titleText(), c.BottomTitle);
    // Before the first run the axes already carry a range and ticks to draw.
    auto* x = static_cast<QValueAxis*>(bottom[0]);
    EXPECT_LT(x->min(), x->max());
    EXPECT_GT(x->tickInterval(), 0);
    EXPECT_EQ(left[0]->titleText(), c.LeftTitle);
    auto* log = qobject_cast<QLogValueAxis*>(left[0]);
    EXPECT_EQ(log != nullptr, c.Logarithmic);
    if (log) {
      EXPECT_EQ(log->base(), 10.0);
    }
    const QList<QAbstractSeries*> series = chart->series();
    ASSERT_EQ(static_cast<std::size_t>(series.size()), c.Series.size());
    for (std::size_t k = 0; k < c.Series.size(); ++k) {
      EXPECT_EQ(series[static_cast<qsizetype>(k)], c.Series[k]);
      EXPECT_EQ(c.Series[k]->pen().color(), c.Colours[k]);
    }
  }
}

TEST_F(ChartsAfterRun, EveryRunLeavesFullSeriesWithZerosFlooredOnlyOnLogAxes) {
  for (int run = 0; run < 2; ++run) Test.ShowResults(Charts.Series());

  EXPECT_EQ(Charts.Series1()->count(), 321);
  EXPECT_EQ(Charts.FastLineSeries1()->count(), 321);
  EXPECT_EQ(Charts.FastLineSeries2()->count(), 321);
  EXPECT_EQ(Charts.FastLineSeries3()->count(), 2500);
  EXPECT_EQ(Charts.Series2()->count(), 2500);

  const QList<QPointF> log = Charts.Series1()->points();
  const QList<QPointF> linear = Charts.FastLineSeries2()->points();
  EXPECT_EQ(log.front(), QPointF(-3, TLineSeriesAdapter::LogAxisFloor));
  EXPECT_EQ(linear.front(), QPointF(-3, 0));
  EXPECT_EQ(log[120], QPointF(0, 2500));
  EXPECT_EQ(linear[120], QPointF(0, 2500));
  EXPECT_EQ(log.back().x(), 5.0);

  // Automatic ranges cover every point, the floored zeros included.
  auto* logAxis = static_cast<QLogValueAxis*>(Charts.Chart1()->chart()->axes(Qt::Vertical)[0]);
  EXPECT_LE(logAxis->min(), TLineSeriesAdapter::LogAxisFloor);
  EXPECT_GE(logAxis->max(), 2500);
  auto* xAxis = static_cast<QValueAxis*>(Charts.Chart1()->chart()->axes(Qt::Horizontal)[0]);
  EXPECT_LE(xAxis->min(), -3);
  EXPECT_GE(xAxis->max(), 5);
  auto* indexAxis = static_cast<QValueAxis*>(Charts.Chart4()->chart()->axes(Qt::Horizontal)[0]);
  EXPECT_LE(indexAxis->min(), 0);
  EXPECT_GE(indexAxis->max(), 2499);
}

TEST_F(ChartsAfterRun, LogHistogramsAreDrawnDespiteEmptyBins) {
  Test.ShowResults(Charts.Series());
  const QSize size(376, 230);
  const QImage image = Charts.Render(size);
  ASSERT_EQ(image.size(), QSize(2 * 376 + 8, 2 * 230 + 8));
  const QRect chart1(QPoint(0, 0), size);
  const QRect chart2(QPoint(376 + 8, 0), size);
  const QRect chart4(QPoint(376 + 8, 230 + 8), size);
  // A line across the plot: far more red pixels than any single peak could give.
  EXPECT_GT(CountPixels(image, chart1, Qt::red), 200);
  EXPECT_GT(CountPixels(image, chart2, Qt::red), 200);
  // Chart4's TX line (blue) is drawn over its RX line (red): equal offsets show blue.
  EXPECT_GT(CountPixels(image, chart4, Qt::blue), 100);
}

TEST(TxErrorChart, OnlyOnRequestAndDrawnBelowTheFourAcrossBothColumns) {
  const TResultCharts windowCharts;
  EXPECT_EQ(windowCharts.Chart5(), nullptr);
  EXPECT_EQ(windowCharts.TxErrorSeries(), nullptr);

  TResultCharts charts(nullptr, true);
  ASSERT_NE(charts.Chart5(), nullptr);
  QChart* chart = charts.Chart5()->chart();
  EXPECT_EQ(charts.Chart5()->objectName(), "Chart5");
  EXPECT_EQ(chart->title(), "Log histogram of the transmit timestamp error (interleaved - basic)");
  EXPECT_NE(qobject_cast<QLogValueAxis*>(chart->axes(Qt::Vertical)[0]), nullptr);
  ASSERT_EQ(chart->series().size(), 1);
  EXPECT_EQ(chart->series()[0], charts.TxErrorLineSeries());

  // Errors of 1 and 2 us: scale 5 us, one count each at x = 1 and x = 2, the rest floored.
  TInterleavedValues values;
  values.Answered[1] = values.Answered[2] = true;
  values.TxErrorNs[1] = 1'000;
  values.TxErrorNs[2] = 2'000;
  FillTxErrorSeries(values, *charts.TxErrorSeries());
  const QList<QPointF> points = charts.TxErrorLineSeries()->points();
  ASSERT_EQ(points.size(), 321);
  EXPECT_EQ(points[160], QPointF(1, 1));
  EXPECT_EQ(points[200], QPointF(2, 1));
  EXPECT_EQ(points[0], QPointF(-3, TLineSeriesAdapter::LogAxisFloor));

  const QSize size(376, 230);
  const QImage image = charts.Render(size);
  ASSERT_EQ(image.size(), QSize(2 * 376 + 8, 3 * 230 + 2 * 8));
  // The floored line runs across the whole width of the fifth chart.
  const QRect left(QPoint(0, 2 * (230 + 8)), size);
  const QRect right(QPoint(376 + 8, 2 * (230 + 8)), size);
  EXPECT_GT(CountPixels(image, left, Qt::red), 150);
  EXPECT_GT(CountPixels(image, right, Qt::red), 150);
}

}  // namespace
