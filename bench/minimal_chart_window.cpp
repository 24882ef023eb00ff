// The least Qt program with a chart on screen: one QChartView holding an empty line series,
// shown. The baseline for the window's start (bench_start measures it).
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  auto* chart = new QChart;
  chart->addSeries(new QLineSeries);
  chart->createDefaultAxes();
  QChartView view(chart);
  view.resize(800, 600);
  view.show();
  return app.exec();
}
