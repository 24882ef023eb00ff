#include "load_chart.h"

#include <QChartView>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The times' axis is logarithmic (a p99 may be a thousand times its median); a time of zero or
// less, which it cannot show, is drawn at its bottom.
constexpr double TimeAxisFloorUs = 0.1;

struct TLine {
  const char* Name;
  double TLoadChartStep::*Value;
  QColor Colour;
  Qt::PenStyle Style;
};

// The rate axis: every step inside, with room either side; powers of ten labelled, and a
// grid line at each of their multiples.
QLogValueAxis* RateAxis(const std::vector<TLoadChartStep>& steps) {
  double low = steps.empty() ? 1000 : steps.front().RateAsked;
  double high = low;
  for (const TLoadChartStep& step : steps) {
    low = std::min(low, step.RateAsked);
    high = std::max(high, step.RateAsked);
  }
  auto* axis = new QLogValueAxis;
  axis->setBase(10);
  axis->setLabelFormat("%.0f");
  axis->setMinorTickCount(8);
  axis->setTitleText("Requests a second (asked)");
  axis->setRange(low / 1.5, high * 1.5);
  return axis;
}

// The loss axis: linear, from 0 to a little above the highest loss (at least 1 %).
QAbstractAxis* LossAxis(double /*lowest*/, double highest) {
  auto* axis = new QValueAxis;
  axis->setTitleText("Requests lost (%)");
  axis->setLabelFormat("%g");
  axis->setRange(0, std::max(highest * 1.1, 1.0));
  axis->applyNiceNumbers();
  return axis;
}

// The times' axis: logarithmic, from a power of ten below the lowest time to one above the
// highest.
QAbstractAxis* TimeAxis(double lowest, double highest) {
  auto* axis = new QLogValueAxis;
  axis->setBase(10);
  axis->setLabelFormat("%.7g");  // 0.1 to 1000000 without an exponent
  axis->setMinorTickCount(8);
  axis->setTitleText("Microseconds (log scale)");
  const double low = std::max(lowest, TimeAxisFloorUs);
  axis->setRange(std::pow(10, std::floor(std::log10(low))),
                 std::pow(10, std::ceil(std::log10(std::max(highest, low * 10)))));
  return axis;
}

// A chart of lines against the rate; a step without a value leaves out its point. valueAxis
// makes the y axis from the lowest and highest values drawn.
std::unique_ptr<QChartView> LineChart(const char* title, const std::vector<TLoadChartStep>& steps,
                                      const std::vector<TLine>& lines,
                                      QAbstractAxis* (*valueAxis)(double, double), double floor) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->setBackgroundRoundness(0);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  chart->legend()->setVisible(lines.size() > 1);
  double lowest = std::numeric_limits<double>::infinity();
  double highest = 0;
  std::vector<QLineSeries*> series;
  for (const TLine& line : lines) {
    auto* s = new QLineSeries;
    s->setName(line.Name);
    QPen pen(line.Colour, 2);
    pen.setStyle(line.Style);
    s->setPen(pen);
    s->setPointsVisible(true);
    for (const TLoadChartStep& step : steps) {
      const double value = step.*line.Value;
      if (std::isnan(value)) continue;
      s->append(step.RateAsked, std::max(value, floor));
      lowest = std::min(lowest, std::max(value, floor));
      highest = std::max(highest, value);
    }
    chart->addSeries(s);
    series.push_back(s);
  }
  QLogValueAxis* x = RateAxis(steps);
  QAbstractAxis* y = valueAxis(std::isinf(lowest) ? floor : lowest, highest);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QLineSeries* s : series) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
  auto view = std::make_unique<QChartView>(chart);
  view->setRenderHint(QPainter::Antialiasing, true);
  view->setBackgroundBrush(Qt::white);
  return view;
}

}  // namespace

QImage RenderLoadChart(const std::vector<TLoadChartStep>& steps, bool withTxError) {
  const auto loss = LineChart(
      "Loss", steps, {{"loss %", &TLoadChartStep::LossPercent, QColor(200, 30, 30), Qt::SolidLine}},
      LossAxis, 0);
  std::vector<TLine> times{
      {"TX - RX median", &TLoadChartStep::TxRxMedianUs, QColor(20, 60, 180), Qt::SolidLine},
      {"TX - RX p99", &TLoadChartStep::TxRxP99Us, QColor(100, 150, 240), Qt::DashLine}};
  if (withTxError) {
    times.push_back(
        {"TX error median", &TLoadChartStep::TxErrorMedianUs, QColor(10, 130, 40), Qt::SolidLine});
    times.push_back(
        {"TX error p99", &TLoadChartStep::TxErrorP99Us, QColor(90, 200, 110), Qt::DashLine});
  }
  const auto server = LineChart(
      withTxError ? "Server: TX - RX and transmit timestamp error (TX error)" : "Server: TX - RX",
      steps, times, TimeAxis, TimeAxisFloorUs);

  loss->resize(LoadChartWidth, LossChartHeight);
  server->resize(LoadChartWidth, LoadChartHeight - LossChartHeight);
  // Each chart leaves room for its own value labels: the one whose plot reaches further out on
  // a side gets that much more margin there, so that a rate sits at the same column in both.
  loss->grab();
  server->grab();
  const QRectF lossPlot = loss->chart()->plotArea();
  const QRectF serverPlot = server->chart()->plotArea();
  const auto widen = [](QChart* chart, double left, double right) {
    chart->setMargins(chart->margins() + QMargins(static_cast<int>(std::lround(left)), 0,
                                                  static_cast<int>(std::lround(right)), 0));
  };
  widen(loss->chart(), std::max(serverPlot.left() - lossPlot.left(), 0.0),
        std::max(lossPlot.right() - serverPlot.right(), 0.0));
  widen(server->chart(), std::max(lossPlot.left() - serverPlot.left(), 0.0),
        std::max(serverPlot.right() - lossPlot.right(), 0.0));
  loss->chart()->layout()->activate();
  server->chart()->layout()->activate();

  QImage image(LoadChartWidth, LoadChartHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.drawPixmap(0, 0, loss->grab());
  painter.drawPixmap(0, LossChartHeight, server->grab());
  return image;
}
