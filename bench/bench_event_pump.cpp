// The window's event pump, which the listing analysis calls once per line: its cost per call,
// and the large listing's analysis with it against the analysis without a window.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "model/analysis_model.h"
#include "support/string_list.h"
#include "testing/generator.h"
#include "ui/qt_event_pump.h"

namespace {

using vantrel::AnalysisModel;

// A shown window, so a real pass of the pump has something to repaint.
QWidget& ShownWindow() {
  static QWidget window;
  if (!window.isVisible()) {
    window.resize(892, 504);
    window.show();
  }
  return window;
}

void BM_PumpCall(benchmark::State& state) {
  ShownWindow();
  vantrel::ui::QtEventPump pump;
  for (auto _ : state) pump.ProcessEvents();
}
BENCHMARK(BM_PumpCall);

void BM_PumpProcessNow(benchmark::State& state) {
  ShownWindow();
  vantrel::ui::QtEventPump pump;
  for (auto _ : state) pump.ProcessNow();
}
BENCHMARK(BM_PumpProcessNow);

const std::vector<std::string>& LargeListing() {
  static const std::vector<std::string> lines =
      vantrel::testing::GenerateListing(vantrel::testing::LargestListingOptions());
  return lines;
}

template <typename Pump>
void AnalyseLargeListing(benchmark::State& state) {
  ShownWindow();
  AnalysisModel model;
  model.ListingLines = vantrel::StringList(LargeListing());
  Pump pump;
  for (auto _ : state)
    vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing, pump);
  state.counters["lines"] = static_cast<double>(model.ListingLines.Count());
}

void BM_LargeAnalyseListingWithoutWindow(benchmark::State& state) {
  AnalyseLargeListing<vantrel::NoEventPump>(state);
}
BENCHMARK(BM_LargeAnalyseListingWithoutWindow)->Unit(benchmark::kMillisecond);

void BM_LargeAnalyseListingWithQtPump(benchmark::State& state) {
  AnalyseLargeListing<vantrel::ui::QtEventPump>(state);
}
BENCHMARK(BM_LargeAnalyseListingWithQtPump)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
