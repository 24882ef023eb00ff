#include <dlfcn.h>

#include <array>
#include <filesystem>

#include "ntpprobe_version.h"
#include "png_charts.h"
#include "png_renderer_interface.h"

namespace {

// A series that keeps its points for the module.
class TKeptSeries : public IChartSeries {
 public:
  void Replace(const std::vector<TChartPoint>& points) override { Points = points; }

  std::vector<TChartPoint> Points;
};

// Beside the program in the build tree; in the package's private library folder when
// installed (a path relative to the program's folder, so that an unpacked tree works too).
std::filesystem::path FindChartsModule() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = program.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / NTPPROBE_CHARTS_MODULE_FILE,
        folder / NTPPROBE_CHARTS_MODULE_DIR / NTPPROBE_CHARTS_MODULE_FILE}) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return {};
}

struct TChartsModule {
  TRenderChartsPng Render = nullptr;
  std::string Problem;  // when Render is none
};

TChartsModule LoadChartsModule() {
  const std::filesystem::path module = FindChartsModule();
  if (module.empty()) return {nullptr, ChartsMissingText};
  // Never closed: Qt, once started in the module, must stay mapped until the process exits.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    return {nullptr, std::string("Cannot load the chart renderer: ") + dlerror()};
  // Only a module of this program's interface version may be called: another one's
  // functions may take other arguments.
  const auto version =
      reinterpret_cast<TChartsInterfaceVersion>(dlsym(handle, ChartsInterfaceVersionSymbol));
  const int found = version ? version() : 1;
  if (found != ChartsInterfaceVersion) {
    return {nullptr, "The chart renderer " + module.string() + " has interface version " +
                         std::to_string(found) + ", not " + std::to_string(ChartsInterfaceVersion) +
                         ": install the package ntpprobe of this ntpprobe-cli's version, " +
                         NtpprobeVersion};
  }
  const auto render = reinterpret_cast<TRenderChartsPng>(dlsym(handle, RenderChartsPngSymbol));
  if (render == nullptr) return {nullptr, "Cannot load the chart renderer: " + module.string()};
  return {render, {}};
}

const TChartsModule& ChartsModule() {
  static const TChartsModule module = LoadChartsModule();
  return module;
}

}  // namespace

std::string ChartsProblem() {
  return ChartsModule().Problem;
}

std::string RenderChartsPng(const TTimestampTest& test, std::string& png) {
  const TChartsModule& module = ChartsModule();
  if (module.Render == nullptr) return module.Problem;
  std::array<TKeptSeries, WithTxErrorSeriesCount> series;
  test.ShowResults({series[0], series[1], series[2], series[3], series[4]});
  const bool withTxError = test.TestExchange() == TExchangeKind::InterleavedPair;
  if (withTxError) FillTxErrorSeries(test.InterleavedValues(), series[5]);
  const std::size_t count = withTxError ? WithTxErrorSeriesCount : ResultSeriesCount;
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
