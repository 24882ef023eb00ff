#include <array>
#include <cmath>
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
  TRenderLoadPng RenderLoad = nullptr;
  std::string Problem;  // when Render is none
};

TChartsModule LoadChartsModule() {
  const std::string path = FindChartsModule();
  if (path.empty()) return {nullptr, nullptr, ChartsMissingText};
  try {
    const TSharedModule module(path);
    // Only a module of this program's interface version may be called: another one's
    // functions may take other arguments.
    const auto version =
        reinterpret_cast<TChartsInterfaceVersion>(module.Symbol(ChartsInterfaceVersionSymbol));
    const int found = version ? version() : 1;
    if (found != ChartsInterfaceVersion) {
      return {nullptr, nullptr,
              "The chart renderer " + path + " has interface version " + std::to_string(found) +
                  ", not " + std::to_string(ChartsInterfaceVersion) +
                  ": install the package ntpprobe of this ntpprobe-cli's version, " +
                  NtpprobeVersion};
    }
    const auto render = reinterpret_cast<TRenderChartsPng>(module.Symbol(RenderChartsPngSymbol));
    const auto renderLoad = reinterpret_cast<TRenderLoadPng>(module.Symbol(RenderLoadPngSymbol));
    if (render == nullptr || renderLoad == nullptr) {
      return {nullptr, nullptr, "Cannot load the chart renderer: " + path};
    }
    return {render, renderLoad, {}};
  } catch (const std::runtime_error& e) {
    return {nullptr, nullptr, std::string("Cannot load the chart renderer: ") + e.what()};
  }
}

// Hands the module's PNG image to a string.
void KeepPng(void* context, const unsigned char* bytes, std::size_t size) {
  static_cast<std::string*>(context)->assign(reinterpret_cast<const char*>(bytes), size);
}

double Us(const std::optional<TDistribution>& d, double TDistribution::*value) {
  return d ? (*d).*value / 1000 : std::nan("");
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
  std::array<char, 512> error{};
  png.clear();
  if (module.Render(input.data(), count, KeepPng, &png, error.data(), error.size()) != 0) {
    return error.data();
  }
  return {};
}

std::string RenderLoadPng(const TLoadReport& report, bool interleaved, std::string& png) {
  const TChartsModule& module = ChartsModule();
  if (module.RenderLoad == nullptr) return module.Problem;
  std::vector<TLoadChartStep> steps;
  for (const TLoadStep& step : report.Steps) {
    steps.push_back({step.RateAsked, step.LossPercent(), Us(step.TxRx, &TDistribution::MedianNs),
                     Us(step.TxRx, &TDistribution::P99Ns),
                     Us(step.TxError, &TDistribution::MedianNs),
                     Us(step.TxError, &TDistribution::P99Ns)});
  }
  std::array<char, 512> error{};
  png.clear();
  if (module.RenderLoad(steps.data(), steps.size(), interleaved ? 1 : 0, KeepPng, &png,
                        error.data(), error.size()) != 0) {
    return error.data();
  }
  return {};
}
