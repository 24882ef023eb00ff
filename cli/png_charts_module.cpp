#include <array>
#include <stdexcept>

#include "ntpprobe_version.h"
#include "png_charts.h"
#include "png_renderer_interface.h"
#include "recording_sinks.h"
#include "result_series.h"
#include "shared_module.h"

namespace {

// Beside the program in the build tree; in the package's private library folder when
// installed (a path relative to the program's folder, so that an unpacked tree works too).
std::string FindChartsModule() {
  return FindBesideExecutable(
      {NTPPROBE_CHARTS_MODULE_FILE, NTPPROBE_CHARTS_MODULE_DIR "/" NTPPROBE_CHARTS_MODULE_FILE});
}

struct TChartsModule {
  TRenderChartsPng Render = nullptr;
  std::string Problem;  // when Render is none
};

TChartsModule LoadChartsModule() {
  const std::string path = FindChartsModule();
  if (path.empty()) return {nullptr, ChartsMissingText};
  try {
    const TSharedModule module(path);
    // Only a module of this program's interface version may be called: another one's
    // functions may take other arguments.
    const auto version =
        reinterpret_cast<TChartsInterfaceVersion>(module.Symbol(ChartsInterfaceVersionSymbol));
    const int found = version ? version() : 1;
    if (found != ChartsInterfaceVersion) {
      return {nullptr, "The chart renderer " + path + " has interface version " +
                           std::to_string(found) + ", not " +
                           std::to_string(ChartsInterfaceVersion) +
                           ": install the package ntpprobe of this ntpprobe-cli's version, " +
                           NtpprobeVersion};
    }
    const auto render = reinterpret_cast<TRenderChartsPng>(module.Symbol(RenderChartsPngSymbol));
    if (render == nullptr) return {nullptr, "Cannot load the chart renderer: " + path};
    return {render, {}};
  } catch (const std::runtime_error& e) {
    return {nullptr, std::string("Cannot load the chart renderer: ") + e.what()};
  }
}

const TChartsModule& ChartsModule() {
  static const TChartsModule module = LoadChartsModule();
  return module;
}

}  // namespace

std::string ChartsProblem() {
  return ChartsModule().Problem;
}

std::string RenderChartsPng(const TRunAnalysis& analysis, const TInterleavedValues* pairs,
                            std::string& png) {
  const TChartsModule& module = ChartsModule();
  if (module.Render == nullptr) return module.Problem;
  std::array<TRecordingChartSeries, WithTxErrorSeriesCount> series;
  FillResultSeries(analysis, {series[0], series[1], series[2], series[3], series[4]});
  if (pairs) FillTxErrorSeries(*pairs, series[5]);
  const std::size_t count = pairs ? WithTxErrorSeriesCount : ResultSeriesCount;
  std::array<TPngSeries, WithTxErrorSeriesCount> input{};
  for (std::size_t i = 0; i < count; ++i) {
    input[i] = {series[i].Points.data(), series[i].Points.size()};
  }
  const TPngSink keep = [](void* context, const unsigned char* bytes, std::size_t size) {
    static_cast<std::string*>(context)->assign(reinterpret_cast<const char*>(bytes), size);
  };
  std::array<char, 512> error{};
  png.clear();
  if (module.Render(input.data(), count, keep, &png, error.data(), error.size()) != 0) {
    return error.data();
  }
  return {};
}
