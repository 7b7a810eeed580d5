// Where the programs find their data files (the report's style sheet and logo): beside
// an installed program's bin folder, at the top of the build tree, or where the
// environment says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "export/HtmlReport.h"
#include "support/TempDir.h"

namespace {

void Touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST(DataFolder, IsFoundBesideAnInstalledProgramAndInTheBuildTree) {
  unsetenv("VELTRANO_DATA_DIR");
  CTempDir dir;
  const std::filesystem::path root = dir.Path();
  Touch(root / "usr/share/veltrano/report.css");
  Touch(root / "build/share/veltrano/report.css");
  std::filesystem::create_directories(root / "bare/bin");
  const struct {
    std::filesystem::path program;
    std::filesystem::path data;
  } cases[] = {
      {root / "usr/bin", root / "usr/share/veltrano"},            // installed under a prefix
      {root / "build/src/cli", root / "build/share/veltrano"},    // the batch program in the build tree
      {root / "build/src/app", root / "build/share/veltrano"},    // the application in the build tree
      {root / "build/tests", root / "build/share/veltrano"},      // a test program
      {root / "bare/bin", root / "bare/share/veltrano"},          // nothing found: where an install puts it
  };
  for (const auto& c : cases) EXPECT_EQ(ReportDataFolder(c.program.string()), c.data.string()) << c.program;
}

TEST(DataFolder, TheEnvironmentNamesAnotherFolder) {
  CTempDir dir;
  Touch(dir.Path() / "usr/share/veltrano/report.css");
  setenv("VELTRANO_DATA_DIR", "/opt/veltrano-data", 1);
  EXPECT_EQ(ReportDataFolder((dir.Path() / "usr/bin").string()), "/opt/veltrano-data");
  setenv("VELTRANO_DATA_DIR", "", 1);
  EXPECT_EQ(ReportDataFolder((dir.Path() / "usr/bin").string()), (dir.Path() / "usr/share/veltrano").string());
  unsetenv("VELTRANO_DATA_DIR");
}

}  // namespace
