// --geotiff and --gpkg: written after a full analysis, refused (and nothing written)
// when the project has no combined coverage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/Cli.h"
#include "cli/CliTestSupport.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> AnalyseGps(const std::string& folder, const nlohmann::json& truth) {
  std::vector<std::string> args{"analyse"};
  // Every log the simulator listed is passed, each joined to the survey folder.
  for (const auto& log : truth["logs"]) args.push_back(folder + "/" + log.get<std::string>());
  args.insert(args.end(), {"--map", folder + "/town.gpf", "--unit", "metres", "-q"});
  return args;
}

TEST(GisOutputs, AnalyseWritesTheGeoTiffAndTheGeoPackage) {
  CTempDir dir;
  const std::string folder = dir.File("survey");
  const nlohmann::json truth = Simulate("gps", folder);
  std::vector<std::string> args = AnalyseGps(folder, truth);
  const std::string tif = dir.File("gis/coverage.tif"), gpkg = dir.File("gis/results.gpkg");
  // The GeoTIFF gets a band for every station, and the GeoPackage is written in the same run.
  args.insert(args.end(), {"--geotiff", tif, "--geotiff-stations", "all", "--gpkg", gpkg, "--report"});
  const CCliResult r = Cli(args);
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_TRUE(Contains(r.out, "GeoTIFF:")) << r.out;
  EXPECT_TRUE(Contains(r.out, "GeoPackage:")) << r.out;
  EXPECT_GT(std::filesystem::file_size(tif), 1000u);
  EXPECT_GT(std::filesystem::file_size(gpkg), 1000u);
  // Only the two outputs are left in the gis folder, with no other files beside them.
  EXPECT_EQ(FolderFiles(dir.File("gis")), (std::vector<std::string>{"coverage.tif", "results.gpkg"}));
}

TEST(GisOutputs, WithoutCoverageTheGeoTiffIsRefusedAndTheOldFileKept) {
  CTempDir dir;
  const std::string folder = dir.File("survey");
  const nlohmann::json truth = Simulate("gps", folder);
  const std::string tif = dir.File("coverage.tif");
  std::ofstream(tif) << "old";
  std::vector<std::string> args = AnalyseGps(folder, truth);
  args.insert(args.end(), {"--no-coverage", "--geotiff", tif});
  const CCliResult r = Cli(args);
  // A missing coverage is an output failure rather than a usage error; the message names the step
  // that makes the coverage.
  EXPECT_EQ(r.status, kExitOutputFailed);
  EXPECT_TRUE(Contains(r.err, "was not written")) << r.err;
  EXPECT_TRUE(Contains(r.err, "Plot Contour")) << r.err;
  // The earlier file keeps its content, and no other file appears next to it.
  EXPECT_EQ(ReadText(tif), "old");
  EXPECT_EQ(FolderFiles(dir.Path().string()), (std::vector<std::string>{"coverage.tif", "survey"}));

  // The stations are processed all the same: the GeoPackage needs no combined coverage.
  args = AnalyseGps(folder, truth);
  // Same flags without --geotiff: the GeoPackage is written, and the run succeeds.
  args.insert(args.end(), {"--no-coverage", "--gpkg", dir.File("results.gpkg")});
  const CCliResult g = Cli(args);
  EXPECT_EQ(g.status, kExitOk) << g.err;
  EXPECT_TRUE(std::filesystem::exists(dir.File("results.gpkg")));
}

TEST(GisOutputs, AStationBandOfAStationThatDoesNotExistIsAUsageError) {
  CTempDir dir;
  const std::string folder = dir.File("survey");
  const nlohmann::json truth = Simulate("gps", folder);
  std::vector<std::string> args = AnalyseGps(folder, truth);
  args.insert(args.end(), {"--geotiff", dir.File("c.tif"), "--geotiff-stations", "0,9"});
  const CCliResult r = Cli(args);
  // An unknown station in --geotiff-stations is a usage error, and the GeoTIFF is not created.
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_TRUE(Contains(r.err, "--geotiff-stations: station 9 does not exist")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("c.tif")));
}

}  // namespace
