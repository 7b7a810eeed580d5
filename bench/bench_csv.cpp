// Parsing delimited text drive logs: three million readings in the long layout (ISO
// times, channel and sample counts) and the same drive in the wide layout, read from
// memory so the figure is the parser's own rate in MB/s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/BinaryFile.h"
#include "readers/CsvReader.h"
#include "tools/CsvWriter.h"

namespace {

constexpr size_t kPoints = 300000;
constexpr size_t kCarriers = 10;  // 3 M readings

std::vector<CDataPoint> Drive() {
  std::vector<CDataPoint> points;
  points.reserve(kPoints);
  for (size_t i = 0; i < kPoints; ++i) {
    POINTBLOCK b;
    b.latitude = 45.4 + double(i % 1000) * 1.3e-5 + double(i / 1000) * 1e-6;
    b.longitude = -75.7 + double(i % 777) * 1.7e-5;
    b.year = 2024;
    b.month = 5;
    b.day = uint8_t(1 + i / 86400);
    b.hour = uint8_t(i / 3600 % 24);
    b.minute = uint8_t(i / 60 % 60);
    b.second = uint8_t(i % 60);
    CDataPoint& p = points.emplace_back(b);
    for (size_t c = 0; c < kCarriers; ++c)
      p.readings.push_back(CDssData{int16_t(12 + c), int16_t(-40 - int((i * 7 + c * 13) % 80)),
                                    851.0125 + 0.025 * double(c), uint16_t(1 + (i + c) % 4)});
  }
  return points;
}

const std::string& Text(bool wide) {
  static const std::vector<CDataPoint> drive = Drive();
  static std::string texts[2];
  std::string& text = texts[wide ? 1 : 0];
  if (text.empty()) {
    CCsvStyle style;
    style.wide = wide;
    text = WriteCsvText(drive, style);
  }
  return text;
}

void Parse(benchmark::State& state, bool wide) {
  const std::string& text = Text(wide);
  size_t readings = 0;
  for (auto _ : state) {
    CBinaryFile file;
    file.OpenMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    auto result = std::make_unique<CCsvReadResult>();
    if (!ReadCsvPoints(file, {}, *result)) std::abort();
    readings = 0;
    for (const auto& p : result->points) readings += p.readings.size();
    // Releasing the points is not part of reading them.
    state.PauseTiming();
    result.reset();
    state.ResumeTiming();
  }
  state.counters["readings"] = double(readings);
  state.counters["file_MB"] = double(text.size()) / 1e6;
  state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}

void BM_CsvLongThreeMillionReadings(benchmark::State& state) { Parse(state, false); }
void BM_CsvWideThreeMillionReadings(benchmark::State& state) { Parse(state, true); }
BENCHMARK(BM_CsvLongThreeMillionReadings)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CsvWideThreeMillionReadings)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
