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
  }
};

void BM_HistoryMemory(benchmark::State& state) {
  static CLargeProject project;
  if (!project.ok) return state.SkipWithError("the large drive was not processed");
  CTesselDoc& doc = project.doc;
  size_t readings = 0;
  for (const CAPInfo& bs : doc.baseStations) readings += bs.rawReadings.size() + bs.points.size();
  for (auto _ : state) {
    doc.Edits().Clear();
    const double start = HeapInUse();
    for (int k = 0; k < 100; ++k) doc.Edits().SelectChannel(0, k % 2 == 0);
    const double afterTicks = HeapInUse();
    for (int k = 0; k < 20; ++k) {
      CAPInfo& bs = doc.baseStations[1];
      const CDataGeo from = bs.position;
      doc.Edits().BeginStationMove(1);
      doc.Edits().EndStationMove(CDataGeo(from.y + (k % 2 ? -5 : 5), from.x + 5));
    }
    const double afterMoves = HeapInUse();
    state.counters["stations"] = double(doc.baseStations.size());
    state.counters["readings_and_points"] = double(readings);
    state.counters["commands"] = double(doc.Edits().Stack().count());
    state.counters["KiB_100_ticks"] = (afterTicks - start) / 1024.0;
    state.counters["KiB_20_moves"] = (afterMoves - afterTicks) / 1024.0;
  }
}
BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
