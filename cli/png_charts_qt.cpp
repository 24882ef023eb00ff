#include "png_charts.h"

#include <QApplication>
#include <QImage>
#include <QString>

#include "result_charts.h"

namespace {

const QSize ChartSize(800, 500);

QtMessageHandler DefaultMessageHandler = nullptr;

// Qt's notes about its environment (such as an unset XDG_RUNTIME_DIR) mean nothing to a
// user of the command line and would land in every cron mail: only errors pass.
void ErrorsOnly(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) DefaultMessageHandler(type, context, message);
}

}  // namespace

bool ChartsAvailable() {
  return true;
}

std::string WriteChartsPng(const TTimestampTest& test, const std::string& path) {
  // Drawn without a display, whatever the environment says.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  DefaultMessageHandler = qInstallMessageHandler(ErrorsOnly);
  int argc = 1;
  char name[] = "ntpprobe-cli";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);

  TResultCharts charts;
  test.ShowResults(charts.Series());
  if (!charts.Render(ChartSize).save(QString::fromLocal8Bit(path.c_str()), "PNG")) {
    return "Cannot write " + path;
  }
  return {};
}
