#include <array>
#include <stdexcept>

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

}  // namespace

bool ChartsAvailable() {
  return !FindChartsModule().empty();
}

std::string WriteChartsPng(const TRunAnalysis& analysis, const std::string& path) {
  const std::string module = FindChartsModule();
  if (module.empty()) return ChartsMissingText;
  TRenderChartsPng render = nullptr;
  try {
    const TSharedModule charts(module);
    render = reinterpret_cast<TRenderChartsPng>(charts.Symbol(RenderChartsPngSymbol));
  } catch (const std::runtime_error& e) {
    return std::string("Cannot load the chart renderer: ") + e.what();
  }
  if (render == nullptr) return "Cannot load the chart renderer: " + module;

  std::array<TRecordingChartSeries, ResultSeriesCount> series;
  FillResultSeries(analysis, {series[0], series[1], series[2], series[3], series[4]});
  std::array<TPngSeries, ResultSeriesCount> input{};
  for (std::size_t i = 0; i < ResultSeriesCount; ++i) {
    input[i] = {series[i].Points.data(), series[i].Points.size()};
  }
  std::array<char, 512> error{};
  if (render(input.data(), input.size(), path.c_str(), error.data(), error.size()) != 0) {
    return error.data();
  }
  return {};
}
