#include "result_charts.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QLogValueAxis>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The 1, 2 or 5 times a power of ten nearest above rough.
double NiceStep(double rough) {
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) return factor * power;
  }
  return 10 * power;
}

}  // namespace

// The axes of one chart and its series; fits both axes to all the chart's points, since
// Qt Charts does not rescale axes by itself when points are replaced.
class TChartAxes {
 public:
  // Until the first points come, the axes show the range 0 to 1 (1 to 10 on a log axis).
  TChartAxes(QChart* chart, QAbstractAxis* xAxis, QAbstractAxis* yAxis)
      : Chart(chart), XAxis(xAxis), YAxis(yAxis) {
    auto* x = static_cast<QValueAxis*>(XAxis);
    x->setRange(0, 1);
    x->setTickInterval(NiceStep(1.0 / 5));
    if (auto* log = qobject_cast<QLogValueAxis*>(YAxis)) {
      log->setRange(1, log->base());
    } else {
      YAxis->setRange(0, 1);
    }
  }

  // Fits both axes to the points that refilled is about to get and to the points of the
  // chart's other series. Every range change makes Qt Charts recompute the geometry of each
  // series of the chart and lay out the axis labels again, so each axis is set once and only
  // when it changes, and refilled is emptied first so that its old points are not redrawn.
  void Fit(QXYSeries* refilled, const QList<QPointF>& newPoints) {
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -minX;
    double minY = minX;
    double maxY = -minX;
    const auto take = [&](const QList<QPointF>& points) {
      for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
      }
    };
    take(newPoints);
    for (QAbstractSeries* series : Chart->series()) {
      if (series != refilled) take(static_cast<QXYSeries*>(series)->points());
    }
    if (minX > maxX) return;  // no points
    if (minX == maxX) minX -= 1, maxX += 1;
    auto* xAxis = static_cast<QValueAxis*>(XAxis);
    xAxis->setTickInterval(NiceStep((maxX - minX) / 5));
    SetRange(xAxis, minX, maxX, refilled);
    if (auto* log = qobject_cast<QLogValueAxis*>(YAxis)) {
      SetRange(log, minY, minY == maxY ? maxY * log->base() : maxY, refilled);
      return;
    }
    if (minY == maxY) minY -= 1, maxY += 1;
    // Nice numbers, as QValueAxis::applyNiceNumbers would make them, in one range change.
    auto* linear = static_cast<QValueAxis*>(YAxis);
    const double step = NiceStep((maxY - minY) / LinearTickIntervals);
    const double niceMin = std::floor(minY / step) * step;
    const double niceMax = std::ceil(maxY / step) * step;
    linear->setTickCount(static_cast<int>(std::lround((niceMax - niceMin) / step)) + 1);
    SetRange(linear, niceMin, niceMax, refilled);
  }

 private:
  static constexpr int LinearTickIntervals = 4;

  template <typename TAxis>
  static void SetRange(TAxis* axis, double min, double max, QXYSeries* refilled) {
    if (axis->min() == min && axis->max() == max) return;
    if (refilled->count() > 0) refilled->clear();
    axis->setRange(min, max);
  }

 private:
  QChart* Chart;
  QAbstractAxis* XAxis;  // always a QValueAxis
  QAbstractAxis* YAxis;
};

TLineSeriesAdapter::TLineSeriesAdapter(QLineSeries* series, TChartAxes& axes, bool logarithmic)
    : LineSeries(series), Axes(axes), Logarithmic(logarithmic) {}

void TLineSeriesAdapter::Replace(const std::vector<TChartPoint>& points) {
  QList<QPointF> qtPoints;
  qtPoints.reserve(static_cast<qsizetype>(points.size()));
  for (const TChartPoint& p : points) {
    qtPoints.append({p.X, Logarithmic && p.Y <= 0 ? LogAxisFloor : p.Y});
  }
  Axes.Fit(LineSeries, qtPoints);
  LineSeries->replace(qtPoints);
}

namespace {

struct TChartSetting {
  const char* Name;
  const char* Title;
  const char* BottomTitle;
  const char* LeftTitle;
  bool Logarithmic;
};

constexpr std::array<TChartSetting, 5> ChartSettings{{
    {"Chart1", "Log histogram of server (TX - RX) timestamps", "Microseconds", "", true},
    {"Chart2", "Log historgram of client (receive - send) times", "Microseconds", "", true},
    {"Chart3", "Histogram of server (TX - RX) timestamps", "Microseconds", "", false},
    {"Chart4", "Server TX (blue) & RX (red) vs. reference", "Index", "Microseconds", false},
    {"Chart5", "Log histogram of the transmit timestamp error (interleaved - basic)",
     "Microseconds", "", true},
}};

struct TSeriesSetting {
  const char* Name;
  int Chart;
  Qt::GlobalColor Colour;
};

// In the order of the adapters: Series1, FastLineSeries1, FastLineSeries2, FastLineSeries3,
// Series2, TxErrorSeries. Within Chart4, FastLineSeries3 (RX, red) comes first, Series2 (TX,
// blue) second.
constexpr std::array<TSeriesSetting, 6> SeriesSettings{{
    {"Series1", 0, Qt::red},
    {"FastLineSeries1", 1, Qt::red},
    {"FastLineSeries2", 2, Qt::red},
    {"FastLineSeries3", 3, Qt::red},
    {"Series2", 3, Qt::blue},
    {"TxErrorSeries", 4, Qt::red},
}};

constexpr std::size_t ResultChartCount = 4;
constexpr std::size_t TxErrorChart = 4;
constexpr std::size_t TxErrorAdapter = 5;
constexpr int ChartGap = 8;

}  // namespace

TResultCharts::TResultCharts(QWidget* parent, bool withTxErrorChart) {
  const std::size_t chartCount = withTxErrorChart ? ChartSettings.size() : ResultChartCount;
  std::array<QChart*, ChartSettings.size()> charts{};
  for (std::size_t i = 0; i < chartCount; ++i) {
    const TChartSetting& setting = ChartSettings[i];
    auto* chart = new QChart;
    chart->setTitle(setting.Title);
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // A view may be made as small as its owner likes, down to nothing.
    chart->setMinimumSize(0, 0);

    auto* xAxis = new QValueAxis;
    xAxis->setLabelFormat("%g");
    xAxis->setTickType(QValueAxis::TicksDynamic);
    xAxis->setTickAnchor(0);
    xAxis->setTitleText(setting.BottomTitle);
    QAbstractAxis* yAxis = nullptr;
    if (setting.Logarithmic) {
      auto* log = new QLogValueAxis;
      log->setBase(10);
      log->setLabelFormat("%g");
      yAxis = log;
    } else {
      auto* linear = new QValueAxis;
      linear->setLabelFormat("%g");
      yAxis = linear;
    }
    if (*setting.LeftTitle) yAxis->setTitleText(setting.LeftTitle);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    Axes[i] = std::make_unique<TChartAxes>(chart, xAxis, yAxis);

    auto* view = new QChartView(chart, parent);
    view->setObjectName(setting.Name);
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setFocusPolicy(Qt::StrongFocus);
    Views[i] = view;
    charts[i] = chart;
  }

  for (std::size_t i = 0; i < SeriesSettings.size(); ++i) {
    const TSeriesSetting& setting = SeriesSettings[i];
    QChart* chart = charts[static_cast<std::size_t>(setting.Chart)];
    if (chart == nullptr) continue;
    auto* series = new QLineSeries;
    series->setObjectName(setting.Name);
    series->setPen(QPen(QColor(setting.Colour), 1));
    series->setPointsVisible(false);
    series->setPointLabelsVisible(false);
    chart->addSeries(series);
    for (QAbstractAxis* axis : chart->axes()) series->attachAxis(axis);
    Adapters[i] = std::make_unique<TLineSeriesAdapter>(
        series, *Axes[static_cast<std::size_t>(setting.Chart)],
        ChartSettings[static_cast<std::size_t>(setting.Chart)].Logarithmic);
  }
}

TResultCharts::~TResultCharts() {
  for (const QPointer<QChartView>& view : Views) {
    if (view && !view->parent()) delete view.data();
  }
}

TResultSeries TResultCharts::Series() {
  return {*Adapters[0], *Adapters[1], *Adapters[2], *Adapters[3], *Adapters[4]};
}

QLineSeries* TResultCharts::Series1() const {
  return Adapters[0]->Series();
}
QLineSeries* TResultCharts::FastLineSeries1() const {
  return Adapters[1]->Series();
}
QLineSeries* TResultCharts::FastLineSeries2() const {
  return Adapters[2]->Series();
}
QLineSeries* TResultCharts::FastLineSeries3() const {
  return Adapters[3]->Series();
}
QLineSeries* TResultCharts::Series2() const {
  return Adapters[4]->Series();
}
IChartSeries* TResultCharts::TxErrorSeries() const {
  return Adapters[TxErrorAdapter].get();
}
QLineSeries* TResultCharts::TxErrorLineSeries() const {
  return Adapters[TxErrorAdapter] ? Adapters[TxErrorAdapter]->Series() : nullptr;
}

QImage TResultCharts::Render(QSize chartSize) const {
  const int rows = Views[TxErrorChart] ? 3 : 2;
  const int width = 2 * chartSize.width() + ChartGap;
  QImage image(width, rows * chartSize.height() + (rows - 1) * ChartGap,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (std::size_t i = 0; i < Views.size() && Views[i]; ++i) {
    QChartView* view = Views[i];
    const QSize oldSize = view->size();
    const QSize size = i == TxErrorChart ? QSize(width, chartSize.height()) : chartSize;
    view->resize(size);
    const QPoint at(static_cast<int>(i % 2) * (chartSize.width() + ChartGap),
                    static_cast<int>(i / 2) * (chartSize.height() + ChartGap));
    painter.drawPixmap(at, view->grab());
    view->resize(oldSize);
  }
  return image;
}
