// `analyse FILE.csv`: the simulated drive as delimited text analyses to the project its
// KLF log gives, and the --csv-... options settle files the detection cannot read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "cli/Cli.h"
#include "cli/CliTestSupport.h"

using nlohmann::json;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SimulatedCsv : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new CTempDir;
    truth_ = new json(Simulate("csv", dir_->File("survey")));
  }
  static void TearDownTestSuite() {
    delete truth_;
    delete dir_;
  }
  // The summary of an analysis of the log on the sample map; the combined grid goes to
  // <tag>-grid.csv.
  static json Analyse(const std::string& log, const std::string& tag, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"analyse",  Survey(log),   "--map", Survey("town.gpf"),      "--unit",
                                  "metres",   "-q",          "--summary", dir_->File(tag + ".json"),
                                  "--coverage-csv", dir_->File(tag + "-grid.csv")};
    args.insert(args.end(), more.begin(), more.end());
    const CCliResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadJson(dir_->File(tag + ".json"));
  }
  static std::string Survey(const std::string& name) { return dir_->File("survey/" + name); }
  static std::string Grid(const std::string& tag) { return ReadText(dir_->File(tag + "-grid.csv")); }
  // What must agree between two analyses of one drive: stations (names without the
  // receiver suffix a KLF gives them, in order of frequency: a KLF lists the second
  // receiver's carriers after the first's), their models and grids, the data box and the
  // combined coverage.
  static json Analysed(json summary) {
    summary = ComparableSummary(summary);
    for (auto& st : summary["stations"]) {
      std::string name = st["name"];
      if (name.size() >= 3 && (name.ends_with("RV1") || name.ends_with("RV2"))) name.resize(name.size() - 3);
      st["name"] = name;
      st.erase("index");
    }
    std::sort(summary["stations"].begin(), summary["stations"].end(), [](const json& a, const json& b) {
      return a["frequencyMHz"].get<double>() < b["frequencyMHz"].get<double>();
    });
    return {{"stations", summary["stations"]},
            {"coverage", summary["coverage"]},
            {"dataOrigin", summary["dataOrigin"]},
            {"dataExtent", summary["dataExtent"]},
            {"dataKind", summary["dataKind"]}};
  }
  static CTempDir* dir_;
  static json* truth_;
};
CTempDir* SimulatedCsv::dir_ = nullptr;
json* SimulatedCsv::truth_ = nullptr;

}  // namespace

TEST_F(SimulatedCsv, TheLongFileOfTheKlfDriveAnalysesToTheSameProjectAsTheKlf) {
  const json klf = Analyse("drive.klf", "klf");
  const json csv = Analyse("drive.csv", "csv");
  ASSERT_GE(csv["stations"].size(), 4u);
  EXPECT_EQ(csv["files"][0]["type"], "CSV");
  EXPECT_EQ(Analysed(csv), Analysed(klf));
  EXPECT_EQ(Grid("csv"), Grid("klf"));
  for (const auto& st : csv["stations"]) {
    EXPECT_FALSE(st["position"].is_null()) << st.dump();
    EXPECT_FALSE(st["pathLossSlopeDb"].is_null()) << st.dump();
  }

  // The semicolon file with decimal commas is the same file in another dress.
  const json semicolon = Analyse("drive-semicolon.csv", "semicolon");
  EXPECT_EQ(Analysed(semicolon), Analysed(csv));
  EXPECT_EQ(Grid("semicolon"), Grid("csv"));
}

TEST_F(SimulatedCsv, TheWideFileFindsTheSameCarriersAndTransmitters) {
  const json csv = Analyse("drive.csv", "csv");
  const json wide = Analyse("drive-wide.csv", "wide");
  ASSERT_EQ(wide["stations"].size(), csv["stations"].size());
  for (size_t i = 0; i < csv["stations"].size(); ++i) {
    EXPECT_EQ(wide["stations"][i]["frequencyMHz"], csv["stations"][i]["frequencyMHz"]);
    EXPECT_EQ(wide["stations"][i]["channelNumber"], csv["stations"][i]["channelNumber"]);
    EXPECT_EQ(wide["stations"][i]["rawReadings"], csv["stations"][i]["rawReadings"]);
  }
  // On the map positions are local metres, as the truth gives them.
  ASSERT_TRUE(wide["planarPositions"].get<bool>());
  for (const auto& t : (*truth_)["transmitters"]) {
    const json& p = StationFor(wide, t)["position"];
    ASSERT_FALSE(p.is_null());
    EXPECT_LT(std::hypot(p["y"].get<double>() - t["y"].get<double>(), p["x"].get<double>() - t["x"].get<double>()),
              100.0);
  }
}

TEST_F(SimulatedCsv, OptionsSettleAFileTheDetectionCannotRead) {
  // Unnamed columns, tab-delimited, levels in dBuV.
  const std::string path = dir_->File("odd.tsv");
  {
    std::ofstream out(path);
    out << "a\tb\tc\td\n";
    for (int i = 0; i < 40; ++i)
      out << 45.40 + i * 0.0002 << "\t" << -75.70 << "\t851.025\t" << 40 - i / 4 << "\n";
  }
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string message;  // on the error stream
  } cases[] = {
      {{}, kExitInputRefused, "no latitude and longitude columns were found in its header."},
      {{"--csv-columns", "lat=a,lon=b,freq=c,level=d", "--csv-level-unit", "dBuV", "--csv-delimiter", "tab",
        "--csv-decimal", "."},
       kExitOk, ""},
      {{"--csv-columns", "lat=a,lon=nowhere,freq=c,level=d"}, kExitInputRefused,
       "the column \"nowhere\" given for the longitude is not in its header."},
      {{"--csv-columns", "height=a"}, kExitUsage, "--csv-columns: expected ROLE=COLUMN"},
      {{"--csv-delimiter", "x"}, kExitUsage, "--csv-delimiter: expected"},
      {{"--csv-decimal", ";"}, kExitUsage, "--csv-decimal: expected"},
      {{"--csv-level-unit", "W"}, kExitUsage, "--csv-level-unit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "detection only" : c.options[0] + " " + c.options[1]);
    std::vector<std::string> args{"analyse", path, "-q", "--no-coverage", "--summary", dir_->File("odd.json")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CCliResult r = Cli(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    if (c.status == kExitOk) {
      const json s = ReadJson(dir_->File("odd.json"));
      ASSERT_EQ(s["stations"].size(), 1u);
      EXPECT_EQ(s["stations"][0]["rawReadings"], 40);
    }
  }
}
