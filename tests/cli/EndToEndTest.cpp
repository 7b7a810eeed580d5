// simulate, then analyse, then open: the located transmitters and their fitted models
// against the simulation's truth, for each kind of survey.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "cli/CliTestSupport.h"

using nlohmann::json;

namespace {

// One row of the parameter table: which survey kind to simulate, how to analyse it, and what the
// summary, the coverage CSV and the saved workspace must then show. The kind string is passed
// straight to Simulate and also names the test instance.
struct CKindCase {
  const char* kind;
  const char* map;            // projection file the simulation writes, or nullptr
  const char* projection;     // the summary's map type
  const char* unit;           // --unit
  bool givePositions;         // map runs locate nothing: the user gives the positions
  double positionTolerance;   // metres
  // "gps" selects the seven-column coverage CSV header checked below. Any other value expects the
  // five-column header without SNR and overlap.
  const char* coverageKind;
  const char* workspaceMagic; // the variant Save As chooses ("VWS1" is stored as 1SWV)
  const char* dataKind;
  const char* mapKind;
};

// Lets gtest print a parameter by its kind name in failure messages and test listings instead of
// dumping the struct's bytes.
void PrintTo(const CKindCase& c, std::ostream* os) { *os << c.kind; }

// Slopes of the fitted models lie this close to the simulated ones (dB per decade).
constexpr double kSlopeTolerance = 6.0;

std::string Path(const CTempDir& dir, const std::string& name) { return dir.File(name); }

// Lists each log named in truth["logs"] under the survey folder, then the map when the kind has
// one. For the gps row this gives "analyse", the logs, "--map", folder + "/town.gpf", "--unit",
// "metres", "-q".
std::vector<std::string> BaseArgs(const CKindCase& c, const json& truth, const std::string& folder) {
  std::vector<std::string> args{"analyse"};
  for (const auto& log : truth["logs"]) args.push_back(folder + "/" + log.get<std::string>());
  if (c.map) args.insert(args.end(), {"--map", folder + "/" + c.map});
  args.insert(args.end(), {"--unit", c.unit, "-q"});
  return args;
}

// "--position I:Y,X" for each transmitter, typed in the display unit.
std::vector<std::string> PositionArgs(const CKindCase& c, const json& truth, const json& first) {
  // Truth positions are in metres but --position is typed in the display unit. With --unit feet
  // each coordinate is divided by 0.3048, so a transmitter at y = 30.48 m is typed as 100.0000.
  const double unit = std::string(c.unit) == "feet" ? 0.3048 : 1.0;
  std::vector<std::string> args;
  for (const auto& tx : truth["transmitters"]) {
    // The station's index is taken from the first analysis by nearest frequency, because the order
    // of stations need not match the order of transmitters in the truth.
    const json& st = StationFor(first, tx);
    char text[128];
    // The text is "index:y,x" with four decimals, for example "2:100.0000,250.5000". snprintf cuts
    // it short rather than overrunning the 128-byte buffer.
    std::snprintf(text, sizeof text, "%d:%.4f,%.4f", st["index"].get<int>(), tx["y"].get<double>() / unit,
                  tx["x"].get<double>() / unit);
    args.insert(args.end(), {"--position", text});
  }
  return args;
}

// The summary's planarPositions flag selects the metric. Plane distance is used on local y/x
// metres. Otherwise the station's y and x are read as latitude and longitude and measured as
// ground distance to the truth's latitude and longitude.
double PositionError(const json& summary, const json& station, const json& tx) {
  const json& p = station["position"];
  if (summary["planarPositions"].get<bool>())
    return std::hypot(p["y"].get<double>() - tx["y"].get<double>(), p["x"].get<double>() - tx["x"].get<double>());
  return GeoDistance(p["y"].get<double>(), p["x"].get<double>(), tx["latitude"].get<double>(),
                     tx["longitude"].get<double>());
}

// Counts '\n' characters. A text whose last line ends in a newline therefore gives exactly its
// number of lines.
size_t LineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

class EndToEnd : public ::testing::TestWithParam<CKindCase> {};

// Each step feeds the next: the truth decides the arguments, the summary is checked against the
// truth, and the saved workspace is reopened and compared with that summary.
TEST_P(EndToEnd, LocatesAndFitsTheSimulatedTransmittersAndReopensTheWorkspace) {
  const CKindCase& c = GetParam();
  CTempDir dir;
  const std::string folder = Path(dir, "survey");
  const json truth = Simulate(c.kind, folder);
  ASSERT_TRUE(truth.is_object());
  const auto& transmitters = truth["transmitters"];
  ASSERT_GE(transmitters.size(), 3u);

  std::vector<std::string> args = BaseArgs(c, truth, folder);
  // Positions are typed per station index, and the indices are known only after a first analysis
  // of the same logs. That run must therefore come before the --position arguments can be built.
  if (c.givePositions) {
    // A first look to learn the stations' indices, as a user would in the tree.
    std::vector<std::string> first = args;
    // The first run skips coverage, since only the station indices in its summary are used.
    first.insert(first.end(), {"--no-coverage", "--summary", Path(dir, "first.json")});
    CCliResult r = Cli(first);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto positions = PositionArgs(c, truth, ReadJson(Path(dir, "first.json")));
    args.insert(args.end(), positions.begin(), positions.end());
  }
  // "all:-100:100" asks one group reliability question over all stations. It is later expected as
  // the single reliability entry, with station "all".
  args.insert(args.end(), {"--workspace", Path(dir, "out/survey.vws"), "--table", Path(dir, "out/table.txt"),
                           "--coverage-csv", Path(dir, "out/coverage.csv"), "--summary", Path(dir, "out/summary.json"),
                           "--reliability", "all:-100:100"});
  CCliResult r = Cli(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const json summary = ReadJson(Path(dir, "out/summary.json"));
  ASSERT_TRUE(summary.is_object());

  EXPECT_EQ(summary["version"], 1);
  EXPECT_EQ(summary["dataKind"], c.dataKind);
  EXPECT_EQ(summary["mapKind"], c.mapKind);
  if (c.map) {
    EXPECT_EQ(summary["map"]["projectionType"], c.projection);
    EXPECT_EQ(summary["map"]["widthPx"], truth["map"]["widthPx"]);
  } else {
    EXPECT_TRUE(summary["map"].is_null());
  }
  ASSERT_EQ(summary["files"].size(), truth["logs"].size());
  for (const auto& f : summary["files"]) {
    EXPECT_TRUE(f["used"].get<bool>());
    // Every log must be used and hold more than 100 records. A simulation that wrote too little
    // fails here rather than in the model checks.
    EXPECT_GT(f["records"].get<int>(), 100);
  }

  // One station per transmitter, each close to the truth.
  ASSERT_EQ(summary["stations"].size(), transmitters.size());
  double worstPosition = 0;
  double worstSlope = 0;
  for (const auto& tx : transmitters) {
    const json& st = StationFor(summary, tx);
    SCOPED_TRACE(tx["name"].get<std::string>());
    EXPECT_NEAR(st["frequencyMHz"].get<double>(), tx["frequencyMHz"].get<double>(), 1e-6);
    EXPECT_TRUE(st["isSelected"].get<bool>());
    // A station counts as located exactly when its position was typed with --position. So
    // isLocated must equal givePositions for every kind.
    EXPECT_EQ(st["isLocated"].get<bool>(), c.givePositions);
    ASSERT_FALSE(st["position"].is_null());
    ASSERT_FALSE(st["pathLossSlopeDb"].is_null());
    const double error = PositionError(summary, st, tx);
    const double slope = st["pathLossSlopeDb"].get<double>();
    const double slopeError = std::fabs(slope - tx["slopeDb"].get<double>());
    // Typed positions get a 0.01 m tolerance, so they must survive the unit division and the
    // four-decimal text unchanged. Positions found from the drive get 100 m.
    EXPECT_LT(error, c.positionTolerance);
    EXPECT_LT(slopeError, kSlopeTolerance);
    const double sigma = st["shadowingSigmaDb"].get<double>();
    // The fitted shadowing sigma must lie within a factor of two of the simulated one. For a
    // simulated 8 dB, that means strictly between 4 and 16 dB.
    EXPECT_GT(sigma, 0.5 * truth["model"]["shadowingSigmaDb"].get<double>());
    EXPECT_LT(sigma, 2.0 * truth["model"]["shadowingSigmaDb"].get<double>());
    EXPECT_GT(st["gridRows"].get<int>(), 0);
    worstPosition = std::max(worstPosition, error);
    worstSlope = std::max(worstSlope, slopeError);
    // Printed only for reading in the test output; none of these values is asserted here beyond
    // the checks above.
    std::printf("[ %-5s ] %s: position %.1f m off, slope %.2f dB/decade (true %.2f), intercept %.1f (true %.1f), "
                "sigma %.1f dB\n",
                c.kind, tx["name"].get<std::string>().c_str(), error, slope, tx["slopeDb"].get<double>(),
                st["pathLossInterceptDb"].get<double>(), tx["interceptDb"].get<double>(), sigma);
  }
  // Adds the worst errors of this kind as properties of the test in gtest's report output.
  RecordProperty("worst_position_error_m", std::to_string(worstPosition));
  RecordProperty("worst_slope_error_db", std::to_string(worstSlope));

  // The combined coverage and its grid as CSV.
  ASSERT_TRUE(summary["coverage"].is_object());
  EXPECT_EQ(summary["coverage"]["kind"], c.coverageKind);
  const int rows = summary["coverage"]["gridRows"].get<int>();
  const int cols = summary["coverage"]["gridCols"].get<int>();
  ASSERT_GE(rows, 50);
  ASSERT_GE(cols, 50);
  const std::string csv = ReadText(Path(dir, "out/coverage.csv"));
  // One line per grid cell plus the header line. A 50 by 60 grid must give 3001 lines.
  EXPECT_EQ(LineCount(csv), size_t(rows) * size_t(cols) + 1);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            std::string(c.coverageKind) == "gps" ? "i,j,x,y,level_dbm,snr_db,overlap" : "i,j,x,y,level_dbm");

  // The group reliability question was answered.
  ASSERT_EQ(summary["reliability"].size(), 1u);
  EXPECT_EQ(summary["reliability"][0]["station"], "all");
  EXPECT_FALSE(summary["reliability"][0]["cellReliability"].is_null());

  // The table, tab-separated with quoted texts and CR LF line ends.
  const std::string table = ReadText(Path(dir, "out/table.txt"));
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.substr(0, 4), "\"#\"\t");
  EXPECT_NE(table.find("\r\n"), std::string::npos);

  // The workspace: the variant Save As chooses, and open reads back the same project.
  const std::string workspace = ReadText(Path(dir, "out/survey.vws"));
  ASSERT_GE(workspace.size(), 4u);
  // The first four bytes of the file must be the variant the row names; reading by text keeps them
  // byte for byte.
  EXPECT_EQ(workspace.substr(0, 4), c.workspaceMagic);
  CCliResult opened = Cli({"open", Path(dir, "out/survey.vws"), "-q", "--summary", Path(dir, "reopened.json")});
  ASSERT_EQ(opened.status, 0) << opened.err;
  const json reopened = ReadJson(Path(dir, "reopened.json"));
  // ComparableSummary drops what a workspace does not keep (messages, reliability questions,
  // record counts). Everything else must survive save and open identically.
  EXPECT_EQ(ComparableSummary(reopened), ComparableSummary(summary));
  // The reopened files indeed carry no record count, which is why it had to be left out of the
  // comparison.
  for (const auto& f : reopened["files"]) EXPECT_TRUE(f["records"].is_null());
}

// Covers four kinds: two whose positions are found from the drive with a 100 m tolerance, and two
// map kinds with typed positions. The tlf row has no map, so its summary map is null and mapKind
// is "none".
INSTANTIATE_TEST_SUITE_P(
    Kinds, EndToEnd,
    ::testing::Values(CKindCase{"gps", "town.gpf", "GPF", "metres", false, 100, "gps", " SWV", "gps", "geo"},
                      CKindCase{"csd", "floor.bpf", "BPF", "metres", true, 0.01, "csd", "1SWV", "csd", "floor-plan"},
                      CKindCase{"mixed", "campus.dpf", "DPF", "feet", true, 0.01, "csd", "1SWV", "mixed", "geo"},
                      CKindCase{"tlf", nullptr, nullptr, "metres", false, 100, "gps", " SWV", "gps", "none"}),
    [](const auto& info) { return std::string(info.param.kind); });

}  // namespace
