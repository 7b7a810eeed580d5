// The graph window under the mouse on the large survey of the paint benchmarks: each
// iteration is one mouse move of a rubber band, a ruler or a dragged station marker,
// and the repaint it asks for, as the window's event loop runs them (offscreen).
// The graph under the band is painted once before; a move puts back and repaints only
// what the band covered and covers now.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "PaintSurvey.h"
#include "document/SilentUi.h"
#include "document/TesselDoc.h"
#include "render/GraphInteraction.h"
#include "views/CommandIds.h"
#include "views/graph/TesselView.h"

namespace {

using namespace paintsurvey;

enum class Gesture { Band, Ruler, MarkerDrag };

void MouseMove(benchmark::State& state, Gesture gesture) {
  CSilentUi ui;
  CTesselDoc doc(ui);
  SetUp(doc, Extra::None);
  doc.canSelectPoints = 1;
  CTesselView view(doc);
  view.resize(kWidth, kHeight);
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) return state.SkipWithError("the window was not shown");
  QApplication::processEvents();
  const int command = gesture == Gesture::Band    ? command::kSelectPoints
                      : gesture == Gesture::Ruler ? command::kRuler
                                                  : command::kMoveStation;
  if (!view.OnCommand(command)) return state.SkipWithError("the command was refused");
  QPoint from(200, 150);
  if (gesture == Gesture::MarkerDrag) {
    const CGraphFrame frame = CGraphFrame::Make(doc, view.ViewState().visibleWindow, view.ClientWidth(),
                                                view.ClientHeight());
    const CDataGeo at = doc.baseStations[0].position;
    from = QPoint(frame.ToPixelX(at.x), frame.ToPixelY(at.y));
  }
  QTest::mousePress(&view, Qt::LeftButton, {}, from);
  QApplication::processEvents();  // the press's own paint (a drag takes the marker off)
  // A move must show: the picture changes where the band, ruler or marker now is.
  const QImage before = view.ScreenImage().copy();
  QTest::mouseMove(&view, from + QPoint(41, 21));
  QApplication::processEvents();
  if (view.ScreenImage() == before) return state.SkipWithError("a mouse move painted nothing");
  int step = 0;
  for (auto _ : state) {
    // A band growing and shrinking over a quarter of the window, a pixel or two per move.
    step = (step + 1) % 400;
    const int reach = step < 200 ? step : 400 - step;
    QTest::mouseMove(&view, from + QPoint(2 * reach + 1, reach + 1));
    QApplication::processEvents();
  }
  // No release: it would ask its question (split, distance, refit) in a dialog.
  state.counters["path_points"] = double(doc.readingsAll.size());
}

BENCHMARK_CAPTURE(MouseMove, rubber_band, Gesture::Band)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(MouseMove, ruler, Gesture::Ruler)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(MouseMove, marker_drag, Gesture::MarkerDrag)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
