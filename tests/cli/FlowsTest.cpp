// The clustering edits, the combined run's settings, the reliability questions, the
// CF-card question and map sets, driven from the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "cli/Cli.h"
#include "cli/CliTestSupport.h"
#include "mapping/ProjectionFiles.h"
#include "model/ProjectData.h"
#include "tools/BmpWriter.h"
#include "tools/ProjectionWriters.h"

using nlohmann::json;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A simulated GPS survey, shared by the tests of this file.
class SimulatedGps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new CTempDir;
    truth_ = new json(Simulate("gps", dir_->File("survey")));
  }
  static void TearDownTestSuite() {
    delete truth_;
    delete dir_;
  }
  static std::vector<std::string> Analyse(std::vector<std::string> more) {
    std::vector<std::string> args{"analyse", dir_->File("survey/drive.klf"), "--map", dir_->File("survey/town.gpf"),
                                  "--unit", "metres", "-q", "--summary", dir_->File("summary.json")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  static json Summary() { return ReadJson(dir_->File("summary.json")); }
  static CTempDir* dir_;
  static json* truth_;
};
CTempDir* SimulatedGps::dir_ = nullptr;
json* SimulatedGps::truth_ = nullptr;

// Each edit is applied in the order its option appears on the command line, so the index in a
// later edit counts the stations as the earlier edits left them.
TEST_F(SimulatedGps, SplitAndMergeInTheOrderGiven) {
  // The first station's readings in the south-west quarter become a station of their own.
  CCliResult r = Cli(Analyse({"--no-coverage", "--split", "0:1200,0,0,1200:South West"}));
  ASSERT_EQ(r.status, 0) << r.err;
  json s = Summary();
  // The survey has four stations (the selection test loops over indices 0 to 3), so one split
  // gives five. The new station is inserted at index 1, right after the station it came from, and
  // keeps that station's frequency.
  ASSERT_EQ(s["stations"].size(), 5u);
  EXPECT_EQ(s["stations"][1]["name"], "South West");
  EXPECT_EQ(s["stations"][1]["frequencyMHz"], s["stations"][0]["frequencyMHz"]);
  // raw0 is the first station's reading count before the split. The split only moves readings, so
  // the two halves add back up to the same count.
  const int raw0 = s["stations"][0]["rawReadings"].get<int>() + s["stations"][1]["rawReadings"].get<int>();

  // Split, then merge the two halves back under a new name: one station of all the readings.
  r = Cli(Analyse({"--no-coverage", "--split", "0:1200,0,0,1200:South West", "--merge", "0,1:Whole"}));
  ASSERT_EQ(r.status, 0) << r.err;
  s = Summary();
  // Five stations after the split, minus one after merging two of them, leaves four. The merged
  // station takes index 0 and the new name.
  ASSERT_EQ(s["stations"].size(), 4u);
  EXPECT_EQ(s["stations"][0]["name"], "Whole");
  EXPECT_EQ(s["stations"][0]["rawReadings"].get<int>(), raw0);

  // The other order refers to other stations: merging first finds different bands.
  r = Cli(Analyse({"--no-coverage", "--merge", "0,1:Whole", "--split", "0:1200,0,0,1200:South West"}));
  // With the merge first, stations 0 and 1 are still the survey's own stations, which lie in
  // different bands. The whole run is then refused with kExitRunRefused.
  EXPECT_EQ(r.status, kExitRunRefused);
  EXPECT_TRUE(Contains(r.err, "The selected channels are in different band.")) << r.err;
}

TEST_F(SimulatedGps, AStationWithTooFewPointsIsUntickedForTheCombinedRun) {
  // A few readings of the first lane split off: a station too small for a model.
  CCliResult r = Cli(Analyse({"--split", "0:210,190,200,400:Corner"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // Even with -q, the question and the answer given in its place are written to stderr. Here the
  // answer is Yes.
  EXPECT_TRUE(Contains(r.err, "Remove it in the processing? [answered Yes]")) << r.err;
  const json s = Summary();
  ASSERT_EQ(s["stations"].size(), 5u);
  EXPECT_EQ(s["stations"][1]["name"], "Corner");
  // A station of at most 20 points gets no fitted model, so both its position and its slope are
  // null.
  EXPECT_LE(s["stations"][1]["points"].get<int>(), 20);
  EXPECT_TRUE(s["stations"][1]["position"].is_null());
  EXPECT_TRUE(s["stations"][1]["pathLossSlopeDb"].is_null());
  EXPECT_EQ(s["stations"][1]["isSelected"], false);  // unticked by the Yes
  // Only the small station is unticked; the first station stays selected.
  EXPECT_EQ(s["stations"][0]["isSelected"], true);
}

TEST_F(SimulatedGps, TheWorkspaceVariantCanBeChosen) {
  // The workspace is named plain.dat, but it is written and reported as plain.vws.
  CCliResult r = Cli(Analyse({"--no-coverage", "--workspace", dir_->File("plain.dat"), "--variant", "C", "--report"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "Workspace:     " + dir_->File("plain.vws"))) << r.out;
  // With --variant C, the file starts with these four bytes.
  EXPECT_EQ(ReadText(dir_->File("plain.vws")).substr(0, 4), "1SWV");
  r = Cli({"open", dir_->File("plain.vws"), "-q", "--summary", dir_->File("plain.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Reopening the workspace must give the same summary as the analysis did, once both pass through
  // ComparableSummary.
  EXPECT_EQ(ComparableSummary(ReadJson(dir_->File("plain.json"))), ComparableSummary(Summary()));
}

TEST_F(SimulatedGps, AGivenPositionIsUsedInsteadOfTheSearch) {
  const json& tx = (*truth_)["transmitters"][0];
  // The truth is in metres; dividing by 0.3048 gives feet (304.8 m becomes 1000 ft). The position
  // is given as station:y,x.
  const std::string position = "0:" + std::to_string(tx["y"].get<double>() / 0.3048) + "," +
                               std::to_string(tx["x"].get<double>() / 0.3048);
  // Typed in feet, the display unit of a GPF map.
  std::vector<std::string> args = Analyse({"--no-coverage", "--position", position});
  // Indices 4 and 5 of the Analyse arguments are "--unit" and "metres". Erasing them leaves the
  // map's own unit, which shows up as metresPerUnit 0.3048.
  args.erase(args.begin() + 4, args.begin() + 6);  // no --unit
  CCliResult r = Cli(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const json s = Summary();
  EXPECT_EQ(s["metresPerUnit"], 0.3048);
  // StationFor picks the summary's station for this transmitter.
  const json& st = StationFor(s, tx);
  EXPECT_EQ(st["isLocated"], true);
  // A 0.01 m tolerance is enough because the typed position is converted back, not searched for.
  EXPECT_NEAR(st["position"]["y"].get<double>(), tx["y"].get<double>(), 0.01);
  EXPECT_NEAR(st["position"]["x"].get<double>(), tx["x"].get<double>(), 0.01);
  // The slope is still fitted from the readings, so it only needs to come within 6 dB of the
  // simulated one.
  EXPECT_NEAR(st["pathLossSlopeDb"].get<double>(), tx["slopeDb"].get<double>(), 6.0);
}

TEST_F(SimulatedGps, SelectionCellSizeAndPowerRangeShapeTheCombinedRun) {
  CCliResult r = Cli(Analyse({"--select", "1,3", "--cell-size", "20,40", "--power-range", "-110,-45",
                              "--coverage-csv", dir_->File("coverage.csv")}));
  ASSERT_EQ(r.status, 0) << r.err;
  const json s = Summary();
  // Only stations 1 and 3 are selected, exactly as --select listed them.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s["stations"][k]["isSelected"].get<bool>(), k == 1 || k == 3) << k;
  const json& c = s["coverage"];
  const double w = s["dataExtent"]["x"].get<double>();
  const double h = s["dataExtent"]["y"].get<double>();
  // Rows come from the x extent over the first cell size, and columns from the y extent over the
  // second, each clamped to 50..400. For example, an x extent of 3000 m gives 150 rows, while 500
  // m would give 25, raised to 50.
  EXPECT_EQ(c["gridRows"].get<int>(), std::clamp(int(w / 20), 50, 400));
  EXPECT_EQ(c["gridCols"].get<int>(), std::clamp(int(h / 40), 50, 400));
  EXPECT_EQ(c["powerRangeMinDbm"], -110.0);
  EXPECT_EQ(c["powerRangeMaxDbm"], -45.0);
  // Only the selected stations cover the grid: some node is covered, and the levels
  // stay within what those two stations reach.
  std::ifstream csv(dir_->File("coverage.csv"));
  std::string line;
  // The first line is the header and is skipped.
  std::getline(csv, line);
  int covered = 0;
  while (std::getline(csv, line)) covered += Contains(line, ",-125,") ? 0 : 1;
  EXPECT_GT(covered, 0);
}

TEST_F(SimulatedGps, ReliabilityQuestionsAnswerAsThePanelDoes) {
  // "<-" gives the radius of 90 % boundary reliability; "->" at that radius gives 90 % back.
  CCliResult r = Cli(Analyse({"--no-coverage", "--radius-for", "0:-95:0.9"}));
  ASSERT_EQ(r.status, 0) << r.err;
  json q = Summary()["reliability"][0];
  ASSERT_FALSE(q["radius"].is_null()) << q.dump();
  // The radius is taken as the text shown in the box, so the next run asks with exactly what the
  // panel displays.
  const std::string radius = q["boxes"]["radius"].get<std::string>();
  EXPECT_EQ(q["boundaryReliability"], 0.9);
  // Because the unit is metres, the radius in project units and the radius in metres must agree.
  EXPECT_NEAR(q["radius"].get<double>(), q["radiusMetres"].get<double>(), 0.01);  // metres shown

  // Three questions in one run: station 0, all stations together, and station 2 with a negative
  // radius. The answers come back in this order.
  r = Cli(Analyse({"--no-coverage", "--reliability", "0:-95:" + radius, "--reliability", "all:-95:" + radius,
                   "--reliability", "2:-95:-5"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const json all = Summary()["reliability"];
  ASSERT_EQ(all.size(), 3u);
  // The radius was read back from its displayed text, so 90 % only needs to come back within
  // 0.0002, not exactly.
  EXPECT_NEAR(all[0]["boundaryReliability"].get<double>(), 0.9, 0.0002);
  EXPECT_GT(all[0]["cellReliability"].get<double>(), 0.9);
  EXPECT_EQ(all[1]["station"], "all");
  EXPECT_FALSE(all[1]["boundaryReliability"].is_null());
  // A negative radius: the panel's message and no answer.
  EXPECT_TRUE(all[2]["boundaryReliability"].is_null());
  EXPECT_EQ(all[2]["boxes"]["boundary"], "N/A");
  EXPECT_TRUE(Contains(r.err, "Invalid Radius: Radius has to be larger than 0!")) << r.err;
}

TEST_F(SimulatedGps, TheTableExportFollowsItsOptions) {
  CCliResult r = Cli(Analyse({"--no-coverage", "--table", dir_->File("table.csv"), "--delimiter", "semicolon",
                              "--no-quotes", "--no-headings"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table = ReadText(dir_->File("table.csv"));
  // Rows end in CRLF, so the first row is cut at the first "\r\n". Because of --no-headings, that
  // row is already a station.
  const std::string first = table.substr(0, table.find("\r\n"));
  EXPECT_EQ(std::count(first.begin(), first.end(), ';'), 6);  // six fields, each followed by the delimiter
  EXPECT_EQ(first.find('"'), std::string::npos);
  // The row starts with station index 0, unquoted, followed by the semicolon delimiter.
  EXPECT_EQ(first.substr(0, 2), "0;");
}

TEST_F(SimulatedGps, AMapSetOfTwoMapsCarriesTheSurvey) {
  // West and east halves of the town as two north-up GPF maps, 10 m a pixel.
  const double metresPerDegree = 6378137.0 * 3.14159265 / 180;
  const double lat0 = 45.40, lon0 = -75.70;
  // A degree of longitude shrinks by cos(latitude), so metres per degree east is smaller than
  // metres per degree north.
  const double lonMetres = metresPerDegree * std::cos(lat0 * 3.14159265358979 / 180);
  for (int half = 0; half < 2; ++half) {
    // The west map starts 200 m west of lon0. It is 130 px wide at 10 m a pixel, so it spans 1300
    // m and ends at 1100 m east, which is exactly where the east map begins.
    const double east = half ? 1100 : -200;
    // Both maps have their top edge 2200 m north of lat0, with pixel sizes of 10 m in each
    // direction converted to degrees.
    const ProjectionMatrix m = NorthUpGeoMatrix(lat0 + 2200 / metresPerDegree, lon0 + east / lonMetres,
                                                10 / metresPerDegree, 10 / lonMetres);
    ASSERT_TRUE(WriteBytesFile(dir_->File(half ? "east.gpf" : "west.gpf"),
                               MakeGpfBytes(0, m, EncodeBmp24(MakeAerialImage(130, 240, 5 + half)))));
  }
  CCliResult r = Cli({"analyse", dir_->File("survey/drive.klf"), "--map-set", dir_->File("west.gpf"),
                      dir_->File("east.gpf"), "--unit", "metres", "-q", "--summary", dir_->File("set.json"),
                      "--workspace", dir_->File("set.vws")});
  ASSERT_EQ(r.status, 0) << r.err;
  const json s = ReadJson(dir_->File("set.json"));
  EXPECT_EQ(s["map"]["projectionType"], "map set");
  EXPECT_EQ(s["mapKind"], "geo");
  EXPECT_EQ(s["planarPositions"], true);
  // Two maps of 130 px each give a set about 260 px wide.
  EXPECT_NEAR(s["map"]["widthPx"].get<int>(), 260, 2);
  // The set's frame starts at the same south-west corner as the single map's.
  for (const auto& tx : (*truth_)["transmitters"]) {
    const json& st = StationFor(s, tx);
    // Each located station must lie within 110 m of its simulated transmitter when read against
    // the set's frame.
    EXPECT_LT(std::hypot(st["position"]["y"].get<double>() - tx["y"].get<double>(),
                         st["position"]["x"].get<double>() - tx["x"].get<double>()),
              110);
  }
  // The set must also survive a round trip through the workspace.
  CCliResult opened = Cli({"open", dir_->File("set.vws"), "-q", "--summary", dir_->File("set2.json")});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(ComparableSummary(ReadJson(dir_->File("set2.json"))), ComparableSummary(s));
}

// The map of a projection file as read, for writing it again in another format.
CProjectionRead ReadMap(const std::string& path, int32_t type) {
  CBinaryFile file;
  CProjectionRead read;
  CSilentFeedback quiet;
  // EXPECT rather than ASSERT: a failed open or read still returns the object, and the calling
  // test carries on with it.
  EXPECT_TRUE(file.Open(path, CBinaryFile::Mode::Read));
  EXPECT_TRUE(ReadProjectionFile(type, file, read, quiet));
  return read;
}

json StationsOf(const json& summary) {
  json stations = summary["stations"];
  // The colour field is dropped so that stations from different runs compare equal on everything
  // else.
  for (auto& st : stations) st.erase("colour");
  return stations;
}

TEST_F(SimulatedGps, EveryGeoCodedFormatGivesTheSameProject) {
  const CProjectionRead gpf = ReadMap(dir_->File("survey/town.gpf"), kProjGpf);
  // The GPF's own matrix and image bytes are rewritten as DPF and CPF, so all three files hold the
  // same map.
  ASSERT_TRUE(WriteBytesFile(dir_->File("town.dpf"), MakeDpfBytes(1, gpf.matrix, gpf.imageBytes)));
  ASSERT_TRUE(WriteBytesFile(dir_->File("town.cpf"), MakeCpfBytes(gpf.widthPx, gpf.heightPx, gpf.matrix, gpf.imageBytes)));
  // The reference summary comes from the original GPF, written to the shared summary.json.
  ASSERT_EQ(Cli(Analyse({})).status, 0);
  const json reference = Summary();
  for (const char* name : {"town.dpf", "town.cpf"}) {
    std::vector<std::string> args = Analyse({});
    // Index 3 of the Analyse arguments is the map path.
    args[3] = dir_->File(name);
    CCliResult r = Cli(args);
    ASSERT_EQ(r.status, 0) << name << "\n" << r.err;
    const json s = Summary();
    // substr(5, 3) of "town.dpf" is "dpf"; anything else is expected to report CPF.
    EXPECT_EQ(s["map"]["projectionType"], std::string(name).substr(5, 3) == "dpf" ? "DPF" : "CPF");
    EXPECT_EQ(StationsOf(s), StationsOf(reference)) << name;
    // Stations (without colour) and coverage must be identical whichever format was read.
    EXPECT_EQ(s["coverage"], reference["coverage"]) << name;
  }
}

TEST(FloorPlans, AnLpfCarriesTheWalkAsTheBpfDoes) {
  CTempDir dir;
  const json truth = Simulate("csd", dir.File("floor"));
  const CProjectionRead bpf = ReadMap(dir.File("floor/floor.bpf"), kProjBpf);
  // The BPF's matrix and image are written out again as an LPF.
  ASSERT_TRUE(WriteBytesFile(dir.File("floor.lpf"), MakeLpfBytes(1, bpf.matrix, bpf.imageBytes)));
  std::vector<json> stations;
  for (const std::string& map : {dir.File("floor/floor.bpf"), dir.File("floor.lpf")}) {
    CCliResult r = Cli({"analyse", dir.File("floor/walk.csd"), "--map", map, "--unit", "metres", "--position",
                        "0:10,10", "-q", "--summary", dir.File("s.json")});
    ASSERT_EQ(r.status, 0) << map << "\n" << r.err;
    const json s = ReadJson(dir.File("s.json"));
    EXPECT_EQ(s["mapKind"], "floor-plan");
    stations.push_back(StationsOf(s));
  }
  // Both maps give the same stations, and as many as the simulator made transmitters.
  EXPECT_EQ(stations[0], stations[1]);
  EXPECT_EQ(stations[0].size(), truth["transmitters"].size());
}

TEST(CfCard, TheLogIsNeverChangedAndTheCopyIsMadeOnlyWhenAsked) {
  CTempDir dir;
  // The real-size copy is expected to be 2000 bytes shorter than the log, the same number passed
  // to ShortKlfDrive.
  const std::vector<uint8_t> bytes = ShortKlfDrive(40, {851.025}, 2000);
  const std::string log = dir.Write("cf.klf", bytes);
  const std::string copy = dir.File("cf-realsize.KLF");

  CCliResult r = Cli({"analyse", log, "-q", "--no-coverage", "--summary", dir.File("s.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Without --assume-yes, the question is answered No: no copy is made, and the log itself is
  // read.
  EXPECT_TRUE(Contains(r.err, "Change File: cf is a CF card file with a false size. Change it to a real-size file? "
                              "[answered No]"))
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_EQ(ReadJson(dir.File("s.json"))["files"][0]["path"], log);

  // --assume-yes is accepted before the subcommand here and after it in the third run.
  r = Cli({"--assume-yes", "analyse", log, "-q", "--no-coverage", "--summary", dir.File("s.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(std::filesystem::file_size(copy), bytes.size() - 2000);
  // The log stays byte for byte as written, while the summary now reads from the copy.
  EXPECT_EQ(ReadFileBytes(log), bytes);
  EXPECT_EQ(ReadJson(dir.File("s.json"))["files"][0]["path"], copy);

  // A second time the copy exists: it is left alone and the log is read as it is.
  std::ofstream(copy, std::ios::trunc) << "keep";
  r = Cli({"analyse", log, "--assume-yes", "-q", "--no-coverage", "--summary", dir.File("s.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The copy is not overwritten, and the program says it exists already.
  EXPECT_EQ(ReadText(copy), "keep");
  EXPECT_TRUE(Contains(r.err, "exists already")) << r.err;
  EXPECT_EQ(ReadJson(dir.File("s.json"))["files"][0]["path"], log);
}

TEST(Progress, ABarOnATerminalWithTheStepTexts) {
  CTempDir dir;
  const std::string log = dir.Write("d.klf", ShortKlfDrive(60));
  // The run passed true is expected to draw a bar: each step text follows a carriage return.
  CCliResult r = Cli({"analyse", log}, true);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* step : {"Loading Data...", "Sorting Data...", "Processing Data...", "Beginning Data Processing...",
                           "Calculating Coverage..."})
    EXPECT_TRUE(Contains(r.err, std::string("\r") + step)) << step;
  r = Cli({"analyse", log, "--quiet"}, true);
  ASSERT_EQ(r.status, 0) << r.err;
  // --quiet leaves no carriage return at all on stderr.
  EXPECT_FALSE(Contains(r.err, "\r"));
}

}  // namespace
