// --calibrate: a standard propagation model tuned to the survey, its JSON and residuals,
// and the simulator's surveys drawn from such a model.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/Cli.h"
#include "cli/CliTestSupport.h"
#include "support/CommaLocale.h"

namespace {

// A large simulated drive from the urban Hata model with K1 152 dB and K2 42 dB/decade,
// analysed and saved; the summary names the stations.
struct CModelSurvey {
  // The simulator's truth.json: the model and every transmitter's settings.
  nlohmann::json truth;
  // The analysis summary, used to match transmitters to station indices.
  nlohmann::json summary;
  // Path of the workspace the analysis saved, opened later by the calibration run.
  std::string workspace;
};

// Simulates a large GPS drive with the given model and constants, then analyses it without
// coverage pictures, saving a workspace and a summary into `dir`. A failed step is recorded as a
// test failure but still returns, with whatever JSON could be read.
CModelSurvey ModelSurvey(const CTempDir& dir, const std::string& model, const std::string& k1, const std::string& k2) {
  CModelSurvey s;
  const std::string folder = dir.File("survey");
  const CCliResult sim = Cli({"simulate", "--kind", "gps", "--scale", "large", "--out", folder, "--model", model,
                              "--k1", k1, "--k2", k2});
  EXPECT_EQ(sim.status, kExitOk) << sim.err;
  s.truth = ReadJson(folder + "/truth.json");
  s.workspace = dir.File("survey.vws");
  const CCliResult r = Cli({"analyse", folder + "/drive.klf", "--map", folder + "/town.gpf", "--unit", "metres", "-q",
                            "--no-coverage", "--workspace", s.workspace, "--summary", dir.File("summary.json")});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  s.summary = ReadJson(dir.File("summary.json"));
  return s;
}

// --antenna I:POWER:GAIN:HEIGHT:DIRECTION of every transmitter, at its station's index.
std::vector<std::string> Antennas(const CModelSurvey& s) {
  std::vector<std::string> args;
  for (const auto& t : s.truth["transmitters"]) {
    const int index = StationFor(s.summary, t)["index"].get<int>();
    // Each transmitter is matched to the summary's station of nearest frequency. The spec gets a "
    // dBi" suffix on the gain and direction 0; for example, index 1, power 43, gain 15 and height
    // 35 give "1:43:15 dBi:35:0".
    std::ostringstream spec;
    spec << index << ":" << t["powerDbm"].get<double>() << ":" << t["gainDbi"].get<double>() << " dBi:"
         << t["antennaHeightM"].get<double>() << ":0";
    args.insert(args.end(), {"--antenna", spec.str()});
  }
  return args;
}

// Splits on newlines; a trailing newline adds no empty last line, so line counts match records.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(CalibrateOption, RecoversTheSimulatedConstants) {
  CTempDir dir;
  // Only K1 and K2 are set; the simulator must pass both into every transmitter's constants and
  // place antennas at 30 m or higher.
  const CModelSurvey s = ModelSurvey(dir, "hata-urban", "152", "42");
  ASSERT_EQ(s.truth["model"]["propagationModel"], "hata-urban");
  for (const auto& t : s.truth["transmitters"]) {
    EXPECT_EQ(t["constants"]["K1"].get<double>(), 152);
    EXPECT_GE(t["antennaHeightM"].get<double>(), 30);
  }
  // The calibration runs from the saved workspace with "open", not from the raw drive, and fits
  // all stations together.
  std::vector<std::string> args{"open", s.workspace, "-q", "--calibrate", "hata-urban", "--calibration-stations", "all",
                                "--calibration", dir.File("out/calibration.json"), "--calibration-csv",
                                dir.File("out/residuals.csv")};
  const auto antennas = Antennas(s);
  args.insert(args.end(), antennas.begin(), antennas.end());
  const CCliResult r = Cli(args);
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const nlohmann::json c = ReadJson(dir.File("out/calibration.json"));
  const nlohmann::json& all = c["allStations"];
  const double shadowing = s.truth["model"]["shadowingSigmaDb"].get<double>();
  // The fit must land within 1 dB of the simulated constants, with the residual spread close to
  // the simulated shadowing sigma.
  EXPECT_NEAR(all["constants"]["K1"]["tuned"].get<double>(), 152, 1.0);
  EXPECT_NEAR(all["constants"]["K2"]["tuned"].get<double>(), 42, 1.0);
  EXPECT_TRUE(all["constants"]["K1"]["free"].get<bool>());
  // A constant the model keeps fixed reports null as its standard error rather than a number.
  EXPECT_FALSE(all["constants"]["K3"]["free"].get<bool>());
  EXPECT_TRUE(all["constants"]["K3"]["standardError"].is_null());
  EXPECT_NEAR(all["after"]["meanErrorDb"].get<double>(), 0, 0.5);
  EXPECT_NEAR(all["after"]["stdDevDb"].get<double>(), shadowing, 1.0);
  EXPECT_LT(all["after"]["rmsDb"].get<double>(), all["before"]["rmsDb"].get<double>());
  ASSERT_EQ(c["stations"].size(), s.truth["transmitters"].size());
  size_t points = 0;
  for (const auto& st : c["stations"]) {
    points += st["points"].get<size_t>();
    EXPECT_GT(st["usedPoints"].get<int>(), 1000);
    // Heights come from the --antenna specs, so no station may fall back to an assumed height.
    EXPECT_FALSE(st["heightAssumed"].get<bool>());
    // The drive at 12 m/s with 10 scans a second: too fast for the Lee criterion.
    EXPECT_FALSE(st["lee"]["met"].get<bool>());
  }
  // One residual line per averaged point, after the header.
  const auto lines = Lines(ReadText(dir.File("out/residuals.csv")));
  // The CSV row count must equal the sum of every station's points, plus one header line.
  ASSERT_EQ(lines.size(), points + 1);
  EXPECT_EQ(lines[0].rfind("station,point,y,x,distance_km,", 0), 0u);
}

TEST(CalibrateOption, NumbersDoNotFollowTheLocale) {
  CTempDir dir;
  const std::string folder = dir.File("survey");
  ASSERT_EQ(Cli({"simulate", "--kind", "gps", "--out", folder, "--model", "cost231"}).status, kExitOk);
  // The comma-decimal locale is active only from here, after the simulation, so it affects the
  // analysis and calibration output alone.
  CCommaLocale comma;
  const CCliResult r = Cli({"analyse", folder + "/drive.klf", "--map", folder + "/town.gpf", "-q", "--no-coverage",
                            "--antenna", "0:43.5:11.5:45:0", "--calibrate", "cost231", "--calibration-stations", "0",
                            "--rx-height", "1.5", "--calibration-distance", "0.1,2.5", "--calibration-csv",
                            dir.File("r.csv"), "--calibration", dir.File("c.json"), "--calibration-report",
                            dir.File("page/c.html"), "--report"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const nlohmann::json c = ReadJson(dir.File("c.json"));
  // EIRP is transmit power plus antenna gain from the spec: 43.5 + 11.5 = 55.
  EXPECT_EQ(c["stations"][0]["eirpDbm"].get<double>(), 55);
  EXPECT_EQ(c["filters"]["maxDistanceKm"].get<double>(), 2.5);
  // Outside COST-231's frequencies, and said so.
  EXPECT_EQ(c["stations"][0]["outsideModelRange"][0], "frequency 851.025 MHz is outside 1500-2000 MHz");
  // Every residual row has exactly 14 commas, i.e. 15 fields; a number written with a decimal
  // comma would add more.
  for (const std::string& line : Lines(ReadText(dir.File("r.csv"))))
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 14) << line;
  // The page, and the table printed with the report.
  const std::string page = ReadText(dir.File("page/c.html"));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // The report page is a single file, with nothing beside it in its folder.
  EXPECT_EQ(FolderFiles(dir.File("page")), std::vector<std::string>{"c.html"});
  EXPECT_NE(r.out.find("Calib. report: " + dir.File("page/c.html")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Calibration of COST-231 Hata, medium city and suburban (cost231)"), std::string::npos);
  // No value in the printed report may appear as negative zero.
  EXPECT_EQ(r.out.find("-0.00"), std::string::npos) << r.out;
}

TEST(CalibrateOption, BadInputIsRefusedAndNothingIsWritten) {
  CTempDir dir;
  const std::string folder = dir.File("survey");
  Simulate("gps", folder);
  const std::vector<std::string> base{"analyse", folder + "/drive.klf", "--map", folder + "/town.gpf", "-q",
                                      "--no-coverage", "--workspace", dir.File("out/w.vws")};
  const std::vector<std::string> outputs{"--calibration", dir.File("out/c.json"), "--calibration-csv",
                                         dir.File("out/r.csv")};
  // Two points of station 0, the farthest ones: a range around them.
  const CCliResult wide = Cli({"analyse", folder + "/drive.klf", "--map", folder + "/town.gpf", "-q", "--no-coverage",
                               "--calibrate", "hata-urban", "--calibration-stations", "0", "--antenna",
                               "0:50:0:30:0", "--calibration-csv", dir.File("wide.csv")});
  ASSERT_EQ(wide.status, kExitOk) << wide.err;
  std::vector<double> distances;
  for (const std::string& line : Lines(ReadText(dir.File("wide.csv")))) {
    if (line.rfind("station", 0) == 0) continue;
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    // Field 4 is distance_km, following the header checked in the first test.
    distances.push_back(std::stod(fields[4]));
  }
  std::sort(distances.begin(), distances.end());
  ASSERT_GT(distances.size(), 3u);
  // The range spans 1e-4 km below the second-largest distance and 1e-4 km above the largest.
  const std::string twoPoints = std::to_string(distances[distances.size() - 2] - 1e-4) + "," +
                                std::to_string(distances.back() + 1e-4);
  struct CCase {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const CCase cases[] = {
      {"no antenna power", {"--calibrate", "hata-urban", "--antenna", "0:50:0:30:0"}, kExitRunRefused,
       "No transmit power in the antenna details of RV1 (station 1), RV2 (station 2), RV2 (station 3)"},
      {"fewer points than constants",
       {"--calibrate", "hata-urban", "--calibration-stations", "0", "--antenna", "0:50:0:30:0",
        "--calibration-distance", twoPoints, "--calibration-bin-points", "0"},
       kExitRunRefused, "a fit of 2 constants needs at least 3"},
      {"everything filtered",
       {"--calibrate", "hata-urban", "--calibration-stations", "0", "--antenna", "0:50:0:30:0",
        "--calibration-floor", "-20"},
       kExitRunRefused, "No point is left after the calibration filters"},
      {"empty distance range",
       {"--calibrate", "macro", "--calibration-stations", "0", "--antenna", "0:50:0:30:0", "--calibration-distance",
        "5,2"},
       kExitRunRefused, "The calibration distance range 5-2 km is empty"},
      {"unknown model", {"--calibrate", "hata"}, kExitUsage, "--calibrate"},
      {"antenna alone", {"--antenna", "0:50:0:30:0"}, kExitUsage, "--antenna needs --html-report or --calibrate"},
      {"settings without a model", {"--rx-height", "2"}, kExitUsage, "--rx-height"},
      {"no station", {"--calibrate", "free-space", "--calibration-stations", "9"}, kExitUsage, "station 9"},
  };
  for (const CCase& c : cases) {
    std::vector<std::string> args = base;
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Output paths are added only when the case passes a model, so usage errors are tested without
    // them.
    if (c.args[0] == "--calibrate") args.insert(args.end(), outputs.begin(), outputs.end());
    const CCliResult r = Cli(args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
    // The "out" folder also holds the workspace from the base arguments, so no refused or misused
    // run may create any of its outputs.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out"))) << c.what;
  }
}

TEST(CalibrateOption, SimulatorRefusesAModelForAFloorPlanWalk) {
  CTempDir dir;
  const CCliResult r = Cli({"simulate", "--kind", "csd", "--out", dir.File("floor"), "--model", "hata-urban"});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_NE(r.err.find("--model"), std::string::npos) << r.err;
  // Model constants without --model are also a usage error.
  EXPECT_EQ(Cli({"simulate", "--kind", "gps", "--out", dir.File("x"), "--k1", "150"}).status, kExitUsage);
}
