/*
 * Test helpers that run the command-line tool in-process, capturing its exit status and both
 * output streams, and read back the text, JSON and folder listings it writes. They also match a
 * simulated transmitter to an analysed station and build short KLF drive files.
 */
#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/Cli.h"
#include "mapping/GroundDistance.h"
#include "tools/KlfWriter.h"

CCliResult Cli(const std::vector<std::string>& args, bool errIsTerminal) {
  std::ostringstream out, err;
  CCliResult r;
  r.status = RunCli(args, out, err, errIsTerminal);
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  // A missing file gives null; parse errors give a discarded value rather than an exception.
  if (!in) return nullptr;
  return nlohmann::json::parse(in, nullptr, false);
}

nlohmann::json Simulate(const std::string& kind, const std::string& folder, int seed) {
  CCliResult r = Cli({"simulate", "--kind", kind, "--out", folder, "--seed", std::to_string(seed)});
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadJson((std::filesystem::path(folder) / "truth.json").string());
}

// Drops messages, reliability and each file's record count, so that two summaries can be compared
// on everything else.
nlohmann::json ComparableSummary(nlohmann::json summary) {
  summary.erase("messages");
  summary.erase("reliability");
  for (auto& f : summary["files"]) f.erase("records");
  return summary;
}

const nlohmann::json& StationFor(const nlohmann::json& summary, const nlohmann::json& transmitter) {
  const double f = transmitter["frequencyMHz"].get<double>();
  // Needs at least one station. The nearest frequency wins, and with strict "<" a tie keeps the
  // earlier station.
  const nlohmann::json* best = &summary["stations"].front();
  for (const auto& st : summary["stations"])
    if (std::fabs(st["frequencyMHz"].get<double>() - f) < std::fabs((*best)["frequencyMHz"].get<double>() - f))
      best = &st;
  return *best;
}

double GeoDistance(double lat1, double lon1, double lat2, double lon2) {
  return GroundDistance(lat1, lon1, lat2, lon2);
}

std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Sorted, so comparisons do not depend on directory iteration order.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> ShortKlfDrive(int points, const std::vector<double>& frequencies, size_t falseSizeBytes) {
  const KlfBandFields band{34000, 0, 6400, 0};
  std::array<int32_t, 10> codes{};
  // Only the first ten frequencies get channel codes; the rest keep code 0.
  for (size_t k = 0; k < frequencies.size() && k < codes.size(); ++k)
    codes[k] = CKlfWriter::CodeFor(frequencies[k], band.stepUnits);
  CKlfWriter w;
  w.Identification().Band(1, band, band).ChannelList(codes, codes);
  // Writes points + 1 fixes, one second apart from 10:00:00, moving 0.00018 degrees north each
  // time and alternating east and west.
  for (int t = 0; t <= points; ++t) {
    KlfFix fix;
    fix.latitude = 45.0 + t * 0.00018;
    fix.longitude = -75.0 + (t % 2) * 0.0001;
    fix.hour = 10;
    fix.minute = t / 60;
    fix.second = t % 60;
    w.Fix(fix);
    std::vector<int8_t> rssi;
    // RSSI cycles with t % 7 and drops 1 dB per channel; for example, t 8 and channel 1 give -50 -
    // 1 - 1 = -52.
    for (size_t k = 0; k < frequencies.size(); ++k) rssi.push_back(int8_t(-50 - t % 7 - int(k)));
    w.Scan(0, rssi);
  }
  // A nonzero falseSizeBytes writes the file through SizedFile with that value; zero writes a
  // plain file.
  return falseSizeBytes > 0 ? w.SizedFile(falseSizeBytes) : w.PlainFile();
}
