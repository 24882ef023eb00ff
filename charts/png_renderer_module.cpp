// The chart renderer module: the four result charts of TResultCharts, or a load ramp's chart,
// drawn offscreen into a PNG image, for ntpprobe-cli --png, which writes the image's bytes to
// its file itself.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QString>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "load_chart.h"
#include "png_renderer_interface.h"
#include "result_charts.h"

namespace {

const QSize ChartSize(800, 500);

QtMessageHandler DefaultMessageHandler = nullptr;

// Qt's notes about its environment (such as an unset XDG_RUNTIME_DIR) mean nothing to a
// user of the command line and would land in every cron mail: only errors pass.
void ErrorsOnly(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) DefaultMessageHandler(type, context, message);
}

int Fail(const std::string& message, char* error, std::size_t errorSize) {
  if (errorSize > 0) {
    const std::size_t length = std::min(message.size(), errorSize - 1);
    std::memcpy(error, message.data(), length);
    error[length] = '\0';
  }
  return 1;
}

// Calls draw with the application that Qt's widgets need, without a display whatever the
// environment says.
template <typename TDraw>
int DrawOffscreen(TDraw draw) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  DefaultMessageHandler = qInstallMessageHandler(ErrorsOnly);
  int argc = 1;
  char name[] = "ntpprobe-cli";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  return draw();
}

// Encodes image as PNG and hands it to sink.
int SendPng(const QImage& image, TPngSink sink, void* context, char* error, std::size_t errorSize) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) {
    return Fail("the charts could not be encoded as PNG", error, errorSize);
  }
  sink(context, reinterpret_cast<const unsigned char*>(png.constData()),
       static_cast<std::size_t>(png.size()));
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int NtpprobeChartsInterfaceVersion() {
  return ChartsInterfaceVersion;
}

extern "C" __attribute__((visibility("default"))) int NtpprobeRenderChartsPng(
    const TPngSeries* series, std::size_t count, TPngSink sink, void* context, char* error,
    std::size_t errorSize) {
  if (count != ResultSeriesCount && count != WithTxErrorSeriesCount) {
    return Fail("the chart renderer draws 5 or 6 series, not " + std::to_string(count), error,
                errorSize);
  }
  return DrawOffscreen([&] {
    TResultCharts charts(nullptr, count == WithTxErrorSeriesCount);
    const TResultSeries targets = charts.Series();
    IChartSeries* inOrder[] = {&targets.Series1,         &targets.FastLineSeries1,
                               &targets.FastLineSeries2, &targets.FastLineSeries3,
                               &targets.Series2,         charts.TxErrorSeries()};
    for (std::size_t i = 0; i < count; ++i) {
      inOrder[i]->Replace(
          std::vector<TChartPoint>(series[i].Points, series[i].Points + series[i].Count));
    }
    return SendPng(charts.Render(ChartSize), sink, context, error, errorSize);
  });
}

extern "C" __attribute__((visibility("default"))) int NtpprobeRenderLoadPng(
    const TLoadChartStep* steps, std::size_t count, int withTxError, TPngSink sink, void* context,
    char* error, std::size_t errorSize) {
  return DrawOffscreen([&] {
    return SendPng(
        RenderLoadChart(std::vector<TLoadChartStep>(steps, steps + count), withTxError != 0), sink,
        context, error, errorSize);
  });
}

// The functions are those of the interface that their version names.
static_assert(std::is_same_v<decltype(&NtpprobeRenderChartsPng), TRenderChartsPng>);
static_assert(std::is_same_v<decltype(&NtpprobeRenderLoadPng), TRenderLoadPng>);
static_assert(std::is_same_v<decltype(&NtpprobeChartsInterfaceVersion), TChartsInterfaceVersion>);
