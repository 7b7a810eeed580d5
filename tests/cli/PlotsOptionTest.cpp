// --plots DIR: the path-loss plot and the route profile of every station with a model.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/Cli.h"
#include "cli/CliTestSupport.h"

namespace {

// Builds the "analyse" command line from the simulator's truth JSON. Each name in "logs" becomes a
// path under folder, a "map" entry adds --map with its "file" name, and every run is fixed to
// metres and -q. Callers append their own options after these.
std::vector<std::string> AnalyseArgs(const nlohmann::json& truth, const std::string& folder) {
  std::vector<std::string> args{"analyse"};
  for (const auto& log : truth["logs"]) args.push_back(folder + "/" + log.get<std::string>());
  if (truth.contains("map")) args.insert(args.end(), {"--map", folder + "/" + truth["map"]["file"].get<std::string>()});
  args.insert(args.end(), {"--unit", "metres", "-q"});
  return args;
}

// Loads the file with Qt. A file that cannot be read gives a null QImage, so the size and equality
// checks below fail for it rather than being skipped.
QImage Picture(const std::string& path) { return QImage(QString::fromStdString(path)); }

}  // namespace

// An analyse run writes its plots into a folder that already holds a stale plot and an unrelated
// file, and saves a workspace. The workspace is then reopened with "open --plots" into a fresh
// folder, and both sets of pictures must match.
TEST(PlotsOption, AnalyseAndOpenWriteBothPlotsOfEveryModelledStation) {
  CTempDir dir;
  const std::string folder = dir.File("survey");
  const auto truth = Simulate("gps", folder);
  const std::string plots = dir.File("out/plots");
  // An earlier picture is replaced; other files in the folder stay.
  std::filesystem::create_directories(plots);
  { std::ofstream(plots + "/station-0-pathloss.png") << "old"; }
  { std::ofstream(plots + "/keep.txt") << "mine"; }
  auto args = AnalyseArgs(truth, folder);
  // The workspace is saved here only so that the open run below has something to reopen.
  args.insert(args.end(), {"--no-coverage", "--plots", plots, "--workspace", dir.File("survey.vws")});
  const CCliResult r = Cli(args);
  ASSERT_EQ(r.status, kExitOk) << r.err;

  // Every transmitter of the GPS simulation is expected to get a model. So the folder must end
  // with two pictures per transmitter plus keep.txt: for example, 3 transmitters give 7 names.
  const size_t stations = truth["transmitters"].size();
  std::vector<std::string> expected{"keep.txt"};
  for (size_t s = 0; s < stations; ++s) {
    expected.push_back("station-" + std::to_string(s) + "-pathloss.png");
    expected.push_back("station-" + std::to_string(s) + "-profile.png");
  }
  // The names are sorted so the list can equal the name-ordered listing that FolderFiles is
  // compared as.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderFiles(plots), expected);  // nothing else, no temporary file left
  EXPECT_EQ(ReadText(plots + "/keep.txt"), "mine");
  for (const std::string& name : expected) {
    if (name == "keep.txt") continue;
    // The stale "old" file would load as a null image, so this size check also proves it was
    // overwritten with a real picture.
    EXPECT_EQ(Picture(plots + "/" + name).size(), QSize(1000, 650)) << name;
  }

  // The reopened workspace gives the same pictures: the model position is found again.
  const std::string reopened = dir.File("reopened");
  // Only the workspace file is given here: no logs and no map, so the model must come from what
  // the workspace stored.
  const CCliResult o = Cli({"open", dir.File("survey.vws"), "-q", "--plots", reopened});
  ASSERT_EQ(o.status, kExitOk) << o.err;
  EXPECT_EQ(FolderFiles(reopened).size(), 2 * stations);
  for (size_t s = 0; s < stations; ++s)
    for (const char* kind : {"pathloss", "profile"}) {
      const std::string name = "station-" + std::to_string(s) + "-" + kind + ".png";
      // QImage equality compares pixels, so any shift in the reopened station's position changes
      // the picture and fails here.
      EXPECT_EQ(Picture(plots + "/" + name), Picture(reopened + "/" + name)) << name;
    }
}

// On a floor-plan (CSD) survey the plots folder is still made but stays empty. Once --position
// places station 0, exactly that station's two pictures appear.
TEST(PlotsOption, StationsWithoutAModelGetNoPlots) {
  CTempDir dir;
  const std::string folder = dir.File("floor");
  const auto truth = Simulate("csd", folder);
  // On a floor plan nothing is located: no station has a model until given a position.
  auto args = AnalyseArgs(truth, folder);
  args.insert(args.end(), {"--no-coverage", "--plots", dir.File("none")});
  CCliResult r = Cli(args);
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("none")));
  EXPECT_TRUE(FolderFiles(dir.File("none")).empty());

  args = AnalyseArgs(truth, folder);
  const auto& tx = truth["transmitters"][0];
  // --position takes "index:Y,X", with Y before X. Station 0 is put at the simulator's own
  // transmitter coordinates, which std::to_string prints with six decimals.
  args.insert(args.end(), {"--no-coverage", "--plots", dir.File("one"), "--position",
                           "0:" + std::to_string(tx["y"].get<double>()) + "," + std::to_string(tx["x"].get<double>())});
  r = Cli(args);
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(FolderFiles(dir.File("one")),
            (std::vector<std::string>{"station-0-pathloss.png", "station-0-profile.png"}));
}

TEST(PlotsOption, AFolderThatCannotBeMadeIsAnOutputFailure) {
  CTempDir dir;
  const std::string folder = dir.File("survey");
  const auto truth = Simulate("gps", folder);
  // "taken" is a regular file, so no folder can be created beneath it.
  const std::string blocker = dir.Write("taken", {'x'});
  auto args = AnalyseArgs(truth, folder);
  args.insert(args.end(), {"--no-coverage", "--plots", blocker + "/plots"});
  const CCliResult r = Cli(args);
  EXPECT_EQ(r.status, kExitOutputFailed);
  EXPECT_NE(r.err.find("could not be made"), std::string::npos) << r.err;
  // The failed run must not touch the file that stood in the way.
  EXPECT_EQ(ReadFileBytes(blocker), std::vector<uint8_t>{'x'});
}
