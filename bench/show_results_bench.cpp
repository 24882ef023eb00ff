// The analysis of a full sample store and the refill of the real chart series, plus one render of
// the four charts, offscreen. Refills alternate between two stores (different scales), so that
// every refill changes every series. Prints the warm refills' thread CPU times (all the work
// is on this thread) in milliseconds on one line; the first, cold one goes to stderr.
// Usage: bench_show_results [REFILLS]
#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench_support.h"
#include "result_charts.h"
#include "result_series.h"

namespace {

struct TStore {
  TSampleArray SendTimes{};
  TSampleArray ReceiveTimes{};
  TSampleArray RefMidTimes{};
  TSampleArray ServerRXTimes{};
  TSampleArray ServerTXTimes{};
};

// A store as a loopback run leaves it, with round trips and turnarounds stretched by scale.
void FillStore(TStore& store, double scale) {
  for (int i = 1; i < SampleCount; ++i) {
    const double send = 3.47e15 + i * 60.0;
    store.SendTimes[i] = send;
    store.ReceiveTimes[i] = send + scale * (30.0 + 20.0 * std::sin(i * 0.7));
    store.RefMidTimes[i] = send + 15.0;
    store.ServerRXTimes[i] = send + 40.0 + 3.0 * std::cos(i * 1.3);
    store.ServerTXTimes[i] = store.ServerRXTimes[i] + scale * (2.0 + std::sin(i * 0.1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int refills = argc > 1 ? std::atoi(argv[1]) : 20;
  // The size of one chart in the window at its design size.
  const QSize chartSize(376, 230);

  auto store = std::make_unique<TStore>();
  TResultCharts charts;
  for (QChartView* view : {charts.Chart1(), charts.Chart2(), charts.Chart3(), charts.Chart4()}) {
    view->resize(chartSize);
  }

  for (int refill = 0; refill <= refills; ++refill) {
    FillStore(*store, refill % 2 ? 1.0 : 40.0);
    const std::int64_t begin = ThreadCpuNanoseconds();
    FillResultSeries(AnalyseSamples({store->SendTimes, store->ReceiveTimes, store->RefMidTimes,
                                     store->ServerRXTimes, store->ServerTXTimes}),
                     charts.Series());
    const QImage image = charts.Render(chartSize);
    const std::int64_t end = ThreadCpuNanoseconds();
    if (image.isNull()) return 1;
    std::fprintf(refill == 0 ? stderr : stdout, "%s%.3f", refill > 1 ? " " : "",
                 static_cast<double>(end - begin) / 1e6);
    if (refill == 0) std::fprintf(stderr, " ms cold\n");
  }
  std::printf("\n");
  return 0;
}
