// Running the batch program in the test process, and reading what it wrote.
#pragma once

#include <nlohmann/json.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "support/TempDir.h"

struct CCliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// RunCli with the arguments; the error stream is not a terminal.
CCliResult Cli(const std::vector<std::string>& args, bool errIsTerminal = false);

nlohmann::json ReadJson(const std::string& path);
std::string ReadText(const std::string& path);

// `veltrano-cli simulate` into the folder; fails the test when it does not succeed.
nlohmann::json Simulate(const std::string& kind, const std::string& folder, int seed = 1);

// The summary without what differs between an analysis and the same project opened
// from its workspace: the messages shown, the reliability questions and the record
// counts of the files (a workspace does not keep them).
nlohmann::json ComparableSummary(nlohmann::json summary);

// The station whose frequency is nearest to the transmitter's.
const nlohmann::json& StationFor(const nlohmann::json& summary, const nlohmann::json& transmitter);

// Ground distance in metres between two latitude/longitude pairs.
double GeoDistance(double lat1, double lon1, double lat2, double lon2);

// A short KLF drive without a size header: the carriers read once at each of
// `points` + 1 fixes 20 m apart (the last fix's readings are dropped with its open point).
// falseSizeBytes > 3 makes it a CF-card log whose file is longer than its content.
std::vector<uint8_t> ShortKlfDrive(int points, const std::vector<double>& frequencies = {851.025},
                                   size_t falseSizeBytes = 0);

// Files in the folder (names only), sorted.
std::vector<std::string> FolderFiles(const std::string& folder);
