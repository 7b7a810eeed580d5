// One paint of a 1200 x 800 graph of a large survey: a 1 000 000-point drive along a
// street grid, 10 selected stations with their markers, the combined coverage (its
// bitmap, 40 000 level areas and 20 000 contour segments) and the legend.
//
// PaintGraph repeats the paint of one view (what a rubber band or a window uncovered
// asks for); ..._new_view alternates between two zoom windows, so nothing painted before
// can be reused; ..._with_map adds a 3000 x 2000 map. ColourPath paints each colour-path
// mode over 1 000 000 raw readings (100 000 per station); ..._plain draws every figure
// through the painter (the way the stamps are tested against), and x_plain is its time
// over the stamped paint's.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>

#include "analysis/Placing.h"
#include "PaintSurvey.h"
#include "document/SilentUi.h"
#include "document/TesselDoc.h"
#include "render/GraphPainter.h"
#include "render/PixelCanvas.h"
#include "picture/Headless.h"

namespace {

using namespace paintsurvey;

void Paint(benchmark::State& state, Extra extra) {
  EnsureHeadlessGui();
  CSilentUi ui;
  CTesselDoc doc(ui);
  SetUp(doc, extra);
  CGraphViewState view;
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  bool zoomed = false;
  for (auto _ : state) {
    if (extra == Extra::NewView) {
      zoomed = !zoomed;
      view.visibleWindow = zoomed ? CVisibleWindow{0.02, 0.02, 0.98, 0.98} : CVisibleWindow{};
    }
    QPainter painter(&target);
    PaintGraph(doc, view, painter, kWidth, kHeight);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["path_points"] = double(doc.readingsAll.size());
}

void BM_PaintGraph(benchmark::State& state) { Paint(state, Extra::None); }
BENCHMARK(BM_PaintGraph)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(Paint, new_view, Extra::NewView)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(Paint, with_map, Extra::Map)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One colour-path mode alone over the drive's readings (no coverage layers).
void ColourPath(benchmark::State& state, int mode, bool plain) {
  EnsureHeadlessGui();
  CSilentUi ui;
  CTesselDoc doc(ui);
  SetUp(doc, Extra::None);
  doc.showMultipleContours = 0;
  doc.showChannelCoverage = 0;
  doc.showWalkPath = 0;
  doc.powerRangeMinDbm = -110;
  doc.powerRangeMaxDbm = -50;
  doc.pointsRangeMin = 1;
  doc.pointsRangeMax = 37;
  doc.reliabilityRangeMin = doc.marginRangeMinDb = 0;
  doc.reliabilityRangeMax = doc.marginRangeMaxDb = 100;
  int32_t* modes[] = {&doc.pathModeColour, &doc.pathModeAveraged, &doc.pathModePoints, &doc.pathModeReliability,
                      &doc.pathModeMargin};
  *modes[mode] = 1;
  size_t raw = 0;
  for (const CAPInfo& bs : doc.baseStations) raw += bs.rawReadings.size();
  CGraphViewState view;
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  SetPixelCanvasEnabled(!plain);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QPainter painter(&target);
    PaintGraph(doc, view, painter, kWidth, kHeight);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  SetPixelCanvasEnabled(true);
  // The plain paint of a mode runs first; the stamped one reports how many times faster.
  static double plainSeconds[5] = {};
  const double perPaint = seconds / double(state.iterations());
  if (plain) plainSeconds[mode] = perPaint;
  else if (plainSeconds[mode] > 0) state.counters["x_plain"] = plainSeconds[mode] / perPaint;
  state.counters["raw_readings"] = double(raw);
}
BENCHMARK_CAPTURE(ColourPath, colour_plain, 0, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ColourPath, colour, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ColourPath, averaged_plain, 1, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ColourPath, averaged, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ColourPath, points, 2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ColourPath, reliability, 3, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ColourPath, margin, 4, false)->Unit(benchmark::kMillisecond);

}  // namespace
