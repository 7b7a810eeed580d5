// `gather`: the stations of several runs' summaries in one CSV, as a campaign of surveys
// analysed one process each would collect them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "cli/Cli.h"
#include "cli/CliTestSupport.h"
#include "cli/Gather.h"

namespace {

// Splits text at newlines. A trailing newline adds no empty last line, and any "\r" stays in the
// line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits a CSV line whose fields hold no quotes.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) fields.push_back(field);
  // getline drops a trailing empty field, so one is added back. For example, "a,b," gives a, b and
  // "", three fields in all. An empty line gives no fields.
  if (!line.empty() && line.back() == ',') fields.push_back("");
  return fields;
}

TEST(Gather, CollectsTheStationsOfThreeSimulatedSurveys) {
  CTempDir dir;
  std::vector<std::string> summaries;
  std::vector<nlohmann::json> written;
  for (int seed = 1; seed <= 3; ++seed) {
    const std::string survey = dir.File("surveys/s" + std::to_string(seed));
    Simulate("gps", survey, seed);
    const std::string summary = dir.File("results/s" + std::to_string(seed) + "/summary.json");
    // No --unit is given; the summary is written into a folder of its own for each survey.
    const CCliResult run = Cli({"analyse", survey + "/drive.klf", "--map", survey + "/town.gpf", "--quiet",
                                "--no-coverage", "--summary", summary});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    summaries.push_back(summary);
    written.push_back(ReadJson(summary));
  }
  std::vector<std::string> args{"gather"};
  args.insert(args.end(), summaries.begin(), summaries.end());
  // The output goes into a campaign folder that the test itself does not create.
  args.insert(args.end(), {"--out", dir.File("campaign/stations.csv")});
  const CCliResult r = Cli(args);
  ASSERT_EQ(r.status, kExitOk) << r.err;

  const std::vector<std::string> lines = Lines(ReadText(dir.File("campaign/stations.csv")));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], GatheredCsvHeader());
  const std::vector<std::string> header = Fields(lines[0]);
  size_t line = 1;
  // Rows follow the summaries in the order given, and within each summary the order of its
  // stations.
  for (size_t k = 0; k < summaries.size(); ++k) {
    ASSERT_FALSE(written[k]["stations"].empty());
    for (const nlohmann::json& station : written[k]["stations"]) {
      ASSERT_LT(line, lines.size());
      const std::vector<std::string> fields = Fields(lines[line++]);
      ASSERT_EQ(fields.size(), header.size()) << lines[line - 1];
      // Looks up a column by its header name, so the test does not depend on the column order.
      auto field = [&](const std::string& name) {
        return fields[size_t(std::find(header.begin(), header.end(), name) - header.begin())];
      };
      // The survey column holds the summary path exactly as passed on the command line.
      EXPECT_EQ(field("survey"), summaries[k]);
      EXPECT_EQ(field("index"), std::to_string(station["index"].get<int>()));
      EXPECT_EQ(field("name"), station["name"].get<std::string>());
      // Numbers read back to the summary's doubles.
      EXPECT_EQ(std::stod(field("frequencyMHz")), station["frequencyMHz"].get<double>());
      if (station["position"].is_object()) {
        EXPECT_EQ(std::stod(field("y")), station["position"]["y"].get<double>());
        EXPECT_EQ(std::stod(field("x")), station["position"]["x"].get<double>());
      } else {
        // A station without a position leaves its y field empty.
        EXPECT_EQ(field("y"), "");
      }
      EXPECT_EQ(field("isSelected"), station["isSelected"].get<bool>() ? "true" : "false");
    }
  }
  // No rows beyond the stations of the three summaries.
  EXPECT_EQ(line, lines.size());

  // The same to the standard output by default.
  args.resize(args.size() - 2);
  const CCliResult toOut = Cli(args);
  ASSERT_EQ(toOut.status, kExitOk) << toOut.err;
  EXPECT_EQ(toOut.out, ReadText(dir.File("campaign/stations.csv")));
}

TEST(Gather, QuotesTextsAndLeavesMissingValuesEmpty) {
  nlohmann::json summary = {{"version", 1},
                            {"stations",
                             {{{"index", 0},
                               {"frequencyMHz", 851.025},
                               {"name", "Mast \"North\", roof"},
                               {"position", nullptr},
                               {"pathLossSlopeDb", nullptr},
                               {"isLocated", false}}}}};
  std::string csv, error;
  // GatherStations is called directly, with a survey path that itself holds a comma.
  ASSERT_TRUE(GatherStations("a,b.json", summary, csv, error)) << error;
  // The path is quoted because of its comma, followed by index 0 and then the frequency.
  EXPECT_EQ(csv.substr(0, csv.find("851.025")), "\"a,b.json\",0,");
  // The name is quoted, with each of its own quotes doubled.
  EXPECT_NE(csv.find(",\"Mast \"\"North\"\", roof\","), std::string::npos) << csv;
  // A false boolean is written as the word false.
  EXPECT_NE(csv.find(",false,"), std::string::npos) << csv;
}

TEST(Gather, RefusesWhatIsNoSummaryAndWritesNothing) {
  CTempDir dir;
  const std::string good = nlohmann::json{{"version", 1}, {"stations", nlohmann::json::array()}}.dump();
  dir.Write("good.json", std::vector<uint8_t>(good.begin(), good.end()));
  const struct {
    const char* name;
    std::string content;
    const char* reason;
  } cases[] = {
      {"broken.json", "{\"version\": 1, \"stat", "not valid JSON"},
      {"other.json", "{\"type\": \"FeatureCollection\"}", "not a survey summary"},
      {"future.json", "{\"version\": 2, \"stations\": []}", "not a survey summary"},
      {"list.json", "[1, 2]", "not a survey summary"},
      {"bad-station.json", "{\"version\": 1, \"stations\": [3]}", "not an object"},
  };
  for (const auto& c : cases) {
    dir.Write(c.name, std::vector<uint8_t>(c.content.begin(), c.content.end()));
    const CCliResult r = Cli({"gather", dir.File("good.json"), dir.File(c.name), "--out", dir.File("out.csv")});
    // Every case is refused with kExitInputRefused. The error names both the reason and the file,
    // and out.csv is not written, even though good.json is listed first.
    EXPECT_EQ(r.status, kExitInputRefused) << c.name;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.name), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.csv"))) << c.name;
  }
  // A file that does not exist is refused the same way, with its own message.
  const CCliResult missing = Cli({"gather", dir.File("nowhere.json"), "--out", dir.File("out.csv")});
  EXPECT_EQ(missing.status, kExitInputRefused);
  EXPECT_NE(missing.err.find("could not be read"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.csv")));
}

// The manual page is made from --help-all: it must name every option each subcommand's
// own --help shows, and --version the project's version.
TEST(Program, HelpAllListsEverySubcommandAndOptionAndVersionIsPrinted) {
  const CCliResult all = Cli({"--help-all"});
  ASSERT_EQ(all.status, kExitOk) << all.err;
  // Any long option: two dashes, a lower-case letter, then lower-case letters, digits or dashes.
  const std::regex option("--[a-z][a-z0-9-]*");
  for (const char* sub : {"analyse", "open", "simulate", "gather"}) {
    EXPECT_NE(all.out.find(std::string("\nSubcommand ") + sub + ":\n"), std::string::npos) << sub;
    const CCliResult help = Cli({sub, "--help"});
    ASSERT_EQ(help.status, kExitOk) << help.err;
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it)
      names.insert(it->str());
    // More than one distinct option name, so the subcommand's help holds at least one besides any
    // single match.
    EXPECT_GT(names.size(), 1u) << sub;
    // Every option named in a subcommand's help must also appear in --help-all.
    for (const std::string& name : names) EXPECT_NE(all.out.find(name), std::string::npos) << sub << " " << name;
  }
  const CCliResult version = Cli({"--version"});
  EXPECT_EQ(version.status, kExitOk);
  // rfind from position 0 tests that the output starts with the program name and version.
  EXPECT_EQ(version.out.rfind("veltrano-cli 3.0.4", 0), 0u) << version.out;
}

}  // namespace
