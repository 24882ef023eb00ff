// The least Qt program with a chart on screen: one QChartView holding an empty line series,
// shown. The baseline for the window's start.
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>

#include "first_paint_probe.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  auto* chart = new QChart;
  chart->addSeries(new QLineSeries);
  chart->createDefaultAxes();
  QChartView view(chart);
  view.resize(800, 600);
  TFirstPaintProbe probe;
  view.show();
  return app.exec();
}
