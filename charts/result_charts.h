#pragma once
// The four result charts of the timestamp test as Qt Charts views, and the five line series
// that TTimestampTest::ShowResults refills; on request a fifth chart, the log histogram of the
// transmit timestamp error of interleaved pairs, with its one series (FillTxErrorSeries).
// Free of window logic, so that the window and any headless front end show the same charts.
//
// Use:
//   TResultCharts charts(parentWidget);             // or nullptr: the views are then owned here
//   test.ShowResults(charts.Series());              // refills all five series
//   charts.Chart1()->setGeometry(...);              // place the QChartView widgets, or:
//   charts.Render(QSize(376, 230)).save("out.png"); // all four, 2 x 2, in the window's order
// Rendering without a display works with QT_QPA_PLATFORM=offscreen (a QApplication must exist).
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QPointer>
#include <QSize>
#include <array>
#include <memory>
#include <vector>

#include "result_series.h"
#include "ui_sinks.h"

class TChartAxes;

// A QLineSeries refilled in one replace() call. On a logarithmic axis, counts of zero or less
// are drawn at LogAxisFloor, the bottom of the plot, so that an empty bin shows as a dip
// instead of hiding the whole line.
class TLineSeriesAdapter : public IChartSeries {
 public:
  static constexpr double LogAxisFloor = 0.5;

  TLineSeriesAdapter(QLineSeries* series, TChartAxes& axes, bool logarithmic);
  void Replace(const std::vector<TChartPoint>& points) override;
  QLineSeries* Series() const { return LineSeries; }

 private:
  QLineSeries* LineSeries;
  TChartAxes& Axes;
  bool Logarithmic;
};

class TResultCharts {
 public:
  explicit TResultCharts(QWidget* parent = nullptr, bool withTxErrorChart = false);
  ~TResultCharts();
  TResultCharts(const TResultCharts&) = delete;
  TResultCharts& operator=(const TResultCharts&) = delete;

  // Object names "Chart1".."Chart4".
  QChartView* Chart1() const { return Views[0]; }
  QChartView* Chart2() const { return Views[1]; }
  QChartView* Chart3() const { return Views[2]; }
  QChartView* Chart4() const { return Views[3]; }
  // "Chart5", the TX error histogram; null unless asked for.
  QChartView* Chart5() const { return Views[4]; }

  // The five series in the order ShowResults fills them.
  TResultSeries Series();

  // Series by their names: Series1, FastLineSeries1, FastLineSeries2, FastLineSeries3, Series2.
  QLineSeries* Series1() const;          // log server histogram
  QLineSeries* FastLineSeries1() const;  // log client histogram
  QLineSeries* FastLineSeries2() const;  // linear server histogram
  QLineSeries* FastLineSeries3() const;  // RX offsets
  QLineSeries* Series2() const;          // TX offsets
  // The TX error histogram's series ("TxErrorSeries"), null without the fifth chart.
  IChartSeries* TxErrorSeries() const;
  QLineSeries* TxErrorLineSeries() const;

  // The four charts, each chartSize, in two columns 8 pixels apart (Chart1, Chart2 on top;
  // Chart3, Chart4 below); the fifth, when there is one, below them across both columns.
  QImage Render(QSize chartSize) const;

 private:
  std::array<QPointer<QChartView>, 5> Views;
  std::array<std::unique_ptr<TChartAxes>, 5> Axes;
  std::array<std::unique_ptr<TLineSeriesAdapter>, 6> Adapters;
};
