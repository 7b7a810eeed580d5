// Reading 200 MB KLF and TLF drive logs. Each reader is timed side by side with
// reading the same file into memory with one read call, and the peak memory of a KLF
// read is set against the memory of the points it keeps.
//
// Each log is generated once per run with the drive simulator (a town loop, a GPS fix
// every second, ten scans of eight channels per receiver between fixes) into a
// temporary folder that is removed at exit. Set VELTRANO_BENCH_KLF or
// VELTRANO_BENCH_TLF to a path to read the log there instead; a missing one is
// generated there first and kept (for profiling).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "model/BinaryFile.h"
#include "model/ProjectData.h"
#include "readers/LogReaders.h"
#include "tools/DriveSimulator.h"

namespace {

constexpr uint64_t kLogBytes = 200ull << 20;

enum class LogKind { Klf, Tlf };

struct CBenchLog {
  std::filesystem::path dir;
  std::string path;
  uint64_t size = 0;
  explicit CBenchLog(LogKind kind) {
    const char* given = std::getenv(kind == LogKind::Klf ? "VELTRANO_BENCH_KLF" : "VELTRANO_BENCH_TLF");
    if (given) {
      path = given;
      std::error_code ec;
      size = std::filesystem::file_size(path, ec);
      if (!ec) return;
    } else {
      std::string pattern = (std::filesystem::temp_directory_path() / "veltrano-bench-XXXXXX").string();
      if (!::mkdtemp(pattern.data())) std::abort();
      dir = pattern;
      path = (dir / (kind == LogKind::Klf ? "drive.klf" : "drive.tlf")).string();
    }
    const CKlfDrivePlan plan = TownDrive(45.0, -75.0, 0);
    size = kind == LogKind::Klf ? WriteKlfDrive(path, plan, kLogBytes) : WriteTlfDrive(path, plan, kLogBytes);
    if (size < kLogBytes) std::abort();
    // Written back before timing starts, so no run competes with the writeback.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) std::abort();
    ::close(fd);
  }
  ~CBenchLog() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

const CBenchLog& Log() {
  static CBenchLog log(LogKind::Klf);
  return log;
}

const CBenchLog& TlfLog() {
  static CBenchLog log(LogKind::Tlf);
  return log;
}

// (a) The whole file into memory with one read call.
size_t ReadWithOneCall(const std::string& path, uint8_t* buffer, size_t size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  ssize_t got = ::read(fd, buffer, size);
  ::close(fd);
  if (got != ssize_t(size)) std::abort();
  return size_t(got);
}

// (b) The reader, into points.
size_t ReadPoints(const std::string& path, CTesselData& doc, LogKind kind = LogKind::Klf) {
  CBinaryFile file;
  if (!file.Open(path, CBinaryFile::Mode::Read)) std::abort();
  CSilentFeedback feedback;
  if (!(kind == LogKind::Klf ? ReadKlfFile : ReadTlfFile)(doc, file, feedback)) std::abort();
  return doc.gpsPoints.size();
}

// Resident memory now and its peak; the peak can be reset (Linux clear_refs).
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs first, while the process is still small: peak memory of a read.
void BM_KlfReadPeakMemory(benchmark::State& state) {
  const CBenchLog& log = Log();
  for (auto _ : state) {
    auto doc = std::make_unique<CTesselData>();
    const long before = StatusKiB("VmRSS");
    const bool reset = ResetPeak();
    ReadPoints(log.path, *doc);
    const long peak = StatusKiB("VmHWM");
    const long after = StatusKiB("VmRSS");
    double payload = double(doc->gpsPoints.size() * sizeof(CDataPoint));
    double allocated = double(doc->gpsPoints.capacity() * sizeof(CDataPoint));
    for (const auto& p : doc->gpsPoints) {
      payload += double(p.readings.size() * sizeof(CDssData));
      allocated += double(p.readings.capacity() * sizeof(CDssData));
    }
    const double kept = double(after - before) * 1024;
    state.counters["points"] = double(doc->gpsPoints.size());
    state.counters["file_MB"] = double(log.size) / 1e6;
    state.counters["kept_rss_MB"] = kept / 1e6;
    state.counters["kept_payload_MB"] = payload / 1e6;
    state.counters["kept_alloc_MB"] = allocated / 1e6;
    state.counters["peak_MB"] = reset ? double(peak - before) * 1024 / 1e6 : -1;
    state.counters["peak_per_kept"] = reset ? double(peak - before) * 1024 / kept : -1;
    state.counters["peak_per_payload"] = reset ? double(peak - before) * 1024 / payload : -1;
    benchmark::DoNotOptimize(doc->gpsPoints.data());
  }
}
BENCHMARK(BM_KlfReadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadFileIntoMemory(benchmark::State& state) {
  const CBenchLog& log = Log();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[log.size]);
    benchmark::DoNotOptimize(ReadWithOneCall(log.path, buffer.get(), log.size));
    state.PauseTiming();
    buffer.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations() * log.size));
}
BENCHMARK(BM_ReadFileIntoMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadFileIntoReusedBuffer(benchmark::State& state) {
  const CBenchLog& log = Log();
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[log.size]);
  ReadWithOneCall(log.path, buffer.get(), log.size);  // fault the pages in
  for (auto _ : state) benchmark::DoNotOptimize(ReadWithOneCall(log.path, buffer.get(), log.size));
  state.SetBytesProcessed(int64_t(state.iterations() * log.size));
}
BENCHMARK(BM_ReadFileIntoReusedBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadKlfFile(benchmark::State& state) {
  const CBenchLog& log = Log();
  size_t points = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<CTesselData>();
    points = ReadPoints(log.path, *doc);
    // Releasing the points is not part of reading them.
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["points"] = double(points);
  state.SetBytesProcessed(int64_t(state.iterations() * log.size));
}
BENCHMARK(BM_ReadKlfFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both side by side in every iteration; the ratio is the goal's measure (at most 5).
// On a busy machine the ratio of the fastest iterations is the steadier figure.
void ReadVersusOneRead(benchmark::State& state, const CBenchLog& log, LogKind kind) {
  double oneRead = 0, reader = 0;
  double fastestRead = 1e30, fastestReader = 1e30;
  size_t points = 0;
  for (auto _ : state) {
    // Times exclude releasing the buffer and the points.
    auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[log.size]);
    benchmark::DoNotOptimize(ReadWithOneCall(log.path, buffer.get(), log.size));
    auto t1 = std::chrono::steady_clock::now();
    buffer.reset();
    auto t2 = std::chrono::steady_clock::now();
    auto doc = std::make_unique<CTesselData>();
    points = ReadPoints(log.path, *doc, kind);
    benchmark::DoNotOptimize(points);
    auto t3 = std::chrono::steady_clock::now();
    doc.reset();
    oneRead += Seconds(t1 - t0);
    reader += Seconds(t3 - t2);
    fastestRead = std::min(fastestRead, Seconds(t1 - t0));
    fastestReader = std::min(fastestReader, Seconds(t3 - t2));
  }
  const double n = double(state.iterations());
  state.counters["file_MB"] = double(log.size) / 1e6;
  state.counters["points"] = double(points);
  state.counters["one_read_ms"] = oneRead / n * 1e3;
  state.counters["reader_ms"] = reader / n * 1e3;
  state.counters["ratio"] = reader / oneRead;
  state.counters["fastest_one_read_ms"] = fastestRead * 1e3;
  state.counters["fastest_reader_ms"] = fastestReader * 1e3;
  state.counters["fastest_ratio"] = fastestReader / fastestRead;
}

void BM_KlfReadVersusOneRead(benchmark::State& state) { ReadVersusOneRead(state, Log(), LogKind::Klf); }
BENCHMARK(BM_KlfReadVersusOneRead)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ReadTlfFile(benchmark::State& state) {
  const CBenchLog& log = TlfLog();
  size_t points = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<CTesselData>();
    points = ReadPoints(log.path, *doc, LogKind::Tlf);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["points"] = double(points);
  state.SetBytesProcessed(int64_t(state.iterations() * log.size));
}
BENCHMARK(BM_ReadTlfFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TlfReadVersusOneRead(benchmark::State& state) { ReadVersusOneRead(state, TlfLog(), LogKind::Tlf); }
BENCHMARK(BM_TlfReadVersusOneRead)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
