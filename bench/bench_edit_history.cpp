// What the undo history costs in memory on the large simulated drive: 100 ticks and 20
// marker moves after "Done". A command keeps only what its edit changes (the ticks, one
// station), so the figures stay small beside the project itself; full copies of every
// station would cost the project's size per command.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>

#include "document/EditHistory.h"
#include "document/SilentUi.h"
#include "document/TesselDoc.h"
#include "tools/SurveySimulator.h"

namespace {

double HeapInUse() { return double(mallinfo2().uordblks); }

struct CLargeProject {
  CSilentUi ui;
  CTesselDoc doc{ui};
  bool ok = false;
  double heapBefore = HeapInUse();
  double projectBytes = 0;
  CLargeProject() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "veltrano-bench-history";
    std::filesystem::create_directories(folder);
    CSimulatedSurvey survey;
    std::string error;
    if (!SimulateSurvey(SurveyKind::Gps, SurveyScale::Large, 1, folder.string(), survey, error)) return;
    doc.OnNewDocument();
    for (const std::string& log : survey.logs) doc.dataFiles.emplace_back(log, (folder / log).string(), kFileKlf, 1);
    doc.dataKind = kDataGps;
    doc.StartLoad();
    doc.FinishClustering();
    ok = doc.resultsValid && !doc.baseStations.empty();
    projectBytes = HeapInUse() - heapBefore;
  }
};

void BM_HistoryMemory(benchmark::State& state) {
  static CLargeProject project;
  if (!project.ok) return state.SkipWithError("the large drive was not processed");
  CTesselDoc& doc = project.doc;
  size_t readings = 0;
  for (const CAPInfo& bs : doc.baseStations) readings += bs.rawReadings.size() + bs.points.size();
  auto moves = [&doc](int count) {
    for (int k = 0; k < count; ++k) {
      const CDataGeo from = doc.baseStations[1].position;
      doc.Edits().BeginStationMove(1);
      // A few tens of metres: a move the refit accepts.
      doc.Edits().EndStationMove(CDataGeo(from.y + (k % 2 ? -3e-4 : 3e-4), from.x + 2e-4));
    }
  };
  for (auto _ : state) {
    // Each kind on an empty history, then both together past the limit of the stack.
    doc.Edits().Clear();
    double start = HeapInUse();
    for (int k = 0; k < 100; ++k) doc.Edits().SelectChannel(0, k % 2 == 0);
    state.counters["KiB_100_ticks"] = (HeapInUse() - start) / 1024.0;
    doc.Edits().Clear();
    start = HeapInUse();
    moves(20);
    state.counters["KiB_20_moves"] = (HeapInUse() - start) / 1024.0;
    state.counters["moves_kept"] = double(doc.Edits().Stack().count());
    doc.Edits().Clear();
    start = HeapInUse();
    for (int k = 0; k < 100; ++k) doc.Edits().SelectChannel(0, k % 2 == 0);
    moves(20);
    state.counters["KiB_both"] = (HeapInUse() - start) / 1024.0;
    state.counters["commands_kept"] = double(doc.Edits().Stack().count());
    state.counters["KiB_project"] = project.projectBytes / 1024.0;
    state.counters["stations"] = double(doc.baseStations.size());
    state.counters["readings_and_points"] = double(readings);
  }
}
BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
