#include <dlfcn.h>

#include <array>
#include <filesystem>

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

}  // namespace

bool ChartsAvailable() {
  return !FindChartsModule().empty();
}

std::string WriteChartsPng(const TTimestampTest& test, const std::string& path) {
  const std::filesystem::path module = FindChartsModule();
  if (module.empty()) return ChartsMissingText;
  // Never closed: Qt, once started in the module, must stay mapped until the process exits.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::string("Cannot load the chart renderer: ") + dlerror();
  const auto render = reinterpret_cast<TRenderChartsPng>(dlsym(handle, RenderChartsPngSymbol));
  if (render == nullptr) return "Cannot load the chart renderer: " + module.string();

  std::array<TKeptSeries, WithTxErrorSeriesCount> series;
  test.ShowResults({series[0], series[1], series[2], series[3], series[4]});
  const bool withTxError = test.TestExchange() == TExchangeKind::InterleavedPair;
  if (withTxError) FillTxErrorSeries(test.InterleavedValues(), series[5]);
  const std::size_t count = withTxError ? WithTxErrorSeriesCount : ResultSeriesCount;
  std::array<TPngSeries, WithTxErrorSeriesCount> input{};
  for (std::size_t i = 0; i < count; ++i) {
    input[i] = {series[i].Points.data(), series[i].Points.size()};
  }
  std::array<char, 512> error{};
  if (render(input.data(), count, path.c_str(), error.data(), error.size()) != 0) {
    return error.data();
  }
  return {};
}
