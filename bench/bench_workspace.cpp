// Saving and opening a big processed project, side by side with writing and reading the
// same number of bytes as one block.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "model/BinaryFile.h"
#include "tools/ProjectFixtures.h"
#include "workspace/WorkspaceFormat.h"

namespace {

// Builds the sample project once. It also records the size of its encoding, which the block
// benchmarks use as their byte count so both sides move the same amount.
struct CBigProject {
  CTesselData doc;
  std::string folder;
  std::string path;
  size_t bytes = 0;
  CBigProject() {
    CProjectFixtureOptions o;
    o.stations = 10;
    o.rawReadingsPerStation = 100000;  // 1 000 000 raw readings
    o.pointsPerStation = 2000;
    o.gpsPoints = 500000;              // and 1 000 000 log readings
    o.gridRows = 400;
    o.gridCols = 400;
    o.results = true;
    FillSampleProject(doc, o);
    folder = (std::filesystem::temp_directory_path() / "veltrano-bench-workspace").string();
    std::filesystem::create_directories(folder);
    path = folder + "/big.vws";
    bytes = EncodeWorkspace(doc, WorkspaceVariant::C).size();
  }
};

CBigProject& Project() {
  static CBigProject project;
  return project;
}

bool WriteBlock(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

void BM_WriteOneBlock(benchmark::State& state) {
  auto& p = Project();
  // A block the size of the encoded workspace, filled with one constant byte.
  std::vector<uint8_t> block(p.bytes, 0x5A);
  // Writes to its own file, so the workspace file stays as the other benchmarks left it.
  for (auto _ : state) benchmark::DoNotOptimize(WriteBlock(p.folder + "/block.bin", block));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.bytes));
}

void BM_SaveWorkspace(benchmark::State& state) {
  auto& p = Project();
  for (auto _ : state) {
    CSafeFileWriter writer;
    // The && chain stops at the first failure, so Commit runs only after every chunk was written.
    bool ok = writer.Open(p.path) &&
              WriteWorkspace(p.doc, WorkspaceVariant::C,
                             [&](const uint8_t* data, size_t n) { return writer.Write(data, n); }) &&
              writer.Commit();
    if (!ok) state.SkipWithError("the workspace could not be written");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.bytes));
}

void BM_ReadOneBlock(benchmark::State& state) {
  auto& p = Project();
  // The encoded project is written before timing starts, so the read works whether or not the save
  // benchmark ran.
  WriteBlock(p.path, EncodeWorkspace(p.doc, WorkspaceVariant::C));
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    benchmark::DoNotOptimize(ReadWholeFile(p.path, bytes));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.bytes));
}

void BM_OpenWorkspace(benchmark::State& state) {
  auto& p = Project();
  WriteBlock(p.path, EncodeWorkspace(p.doc, WorkspaceVariant::C));
  CSilentFeedback feedback;
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(p.path, bytes);
    auto fresh = std::make_unique<CTesselData>();
    // Decodes into a fresh project each time, so nothing from the previous read remains. Freeing
    // it at the end of the iteration is part of the timing.
    auto result = DecodeWorkspace(bytes, WorkspaceVariant::C, *fresh, feedback);
    if (result.status != WorkspaceReadStatus::Ok) state.SkipWithError("the workspace did not read back");
    benchmark::DoNotOptimize(fresh);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.bytes));
}

}  // namespace

BENCHMARK(BM_WriteOneBlock)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SaveWorkspace)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReadOneBlock)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_OpenWorkspace)->Unit(benchmark::kMillisecond)->MinTime(2);
