// The real program, started as a user starts it, on a machine without a display.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "cli/Cli.h"
#include "cli/CliTestSupport.h"

// POSIX process environment, copied by RunProgram minus the display variables.
extern char** environ;

namespace {

// Runs the program with the environment of the tests less any display; standard
// output and error go to files. Returns the exit status (-1 when it did not exit).
int RunProgram(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
  // Removes DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM so the program starts as on a headless
  // machine. "rfind(prefix, 0) == 0" is a starts-with test.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  // execve does not search PATH, so VELTRANO_CLI_PATH must name the built executable by a path
  // that resolves from here. It serves as both argv[0] and the file run.
  std::vector<std::string> argvText{VELTRANO_CLI_PATH};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  // argv and envp point into argvText and env, whose strings must stay alive and unmodified until
  // execve. This is why the pointers are taken only after both vectors are complete.
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // In the child, stdout and stderr are reopened onto the given files (status 126 if that fails).
  // Status 127 is reached only when execve returns, which it does on failure. _exit skips the
  // stdio buffers and exit handlers copied from the test process.
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  // Fork failure, a failed wait or death by a signal all give -1, so a crash can never pass as
  // exit status 0.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(Program, SimulatesAndAnalysesASurveyWithoutADisplay) {
  CTempDir dir;
  const std::string out = dir.File("stdout.txt");
  const std::string err = dir.File("stderr.txt");
  // The fixed seed keeps the simulated survey repeatable, which the "4 base stations" check below
  // depends on.
  ASSERT_EQ(RunProgram({"simulate", "--kind", "gps", "--out", dir.File("survey"), "--seed", "3"}, out, err), 0)
      << ReadText(err);
  EXPECT_NE(ReadText(out).find("truth.json"), std::string::npos);

  // All outputs go under out/, which does not exist yet, so the program must create it for the
  // workspace, table, CSV and summary.
  const int status =
      RunProgram({"analyse", dir.File("survey/drive.klf"), "--map", dir.File("survey/town.gpf"), "--workspace",
                  dir.File("out/survey.vws"), "--table", dir.File("out/table.txt"), "--coverage-csv",
                  dir.File("out/coverage.csv"), "--summary", dir.File("out/summary.json"), "--report"},
                 out, err);
  ASSERT_EQ(status, 0) << ReadText(err);
  const std::string report = ReadText(out);
  EXPECT_NE(report.find("Workspace:     " + dir.File("out/survey.vws")), std::string::npos) << report;
  EXPECT_NE(report.find("4 base stations, 4 with a position"), std::string::npos) << report;
  // Not a terminal: no progress bar, only the messages.
  const std::string messages = ReadText(err);
  // Standard error is a file here, not a terminal, so the carriage returns of a progress bar must
  // not appear.
  EXPECT_EQ(messages.find('\r'), std::string::npos);
  // The clustering question gets no keyboard answer. Its default is taken and echoed with the
  // answer in brackets.
  EXPECT_NE(messages.find("Final Check: Finish clustering points and continue post-processing? [answered Yes]"),
            std::string::npos);
  const auto summary = ReadJson(dir.File("out/summary.json"));
  ASSERT_TRUE(summary.is_object());
  EXPECT_EQ(summary["stations"].size(), 4u);
  EXPECT_EQ(summary["map"]["projectionType"], "GPF");

  // The summary on standard output, and the workspace opened again.
  ASSERT_EQ(RunProgram({"open", dir.File("out/survey.vws"), "--summary", "-"}, out, err), 0) << ReadText(err);
  // Parsing with exceptions off yields a discarded value on bad text, which the is_object check
  // then rejects.
  const auto reopened = nlohmann::json::parse(ReadText(out), nullptr, false);
  ASSERT_TRUE(reopened.is_object());
  EXPECT_EQ(ComparableSummary(reopened), ComparableSummary(summary));

  // Exit statuses reach the shell.
  EXPECT_EQ(RunProgram({"analyse"}, out, err), kExitUsage);
  EXPECT_EQ(RunProgram({"analyse", dir.File("survey/nothing.klf")}, out, err), kExitInputRefused);
}

}  // namespace

// A mixed survey of a drive log and a floor-plan walk on a DPF map. None of the 3 stations has a
// position, so the report must list them by name and frequency and tell how to give positions.
TEST(Program, AMixedSurveysReportNamesTheStationsWithoutAPosition) {
  CTempDir dir;
  const std::string out = dir.File("stdout.txt");
  const std::string err = dir.File("stderr.txt");
  ASSERT_EQ(RunProgram({"simulate", "--kind", "mixed", "--out", dir.File("survey"), "--seed", "3"}, out, err), 0)
      << ReadText(err);
  ASSERT_EQ(RunProgram({"analyse", dir.File("survey/drive.klf"), dir.File("survey/walk.csd"), "--map",
                        dir.File("survey/campus.dpf"), "--report"},
                       out, err),
            0)
      << ReadText(err);
  const std::string report = ReadText(out);
  EXPECT_NE(report.find("3 base stations, 0 with a position"), std::string::npos) << report;
  EXPECT_NE(report.find("The stations of floor-plan walks are placed only where their position is given; 3 of 3 "
                        "stations have none: RV1 (851.05000 MHz), "),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(" Give them with --position I:Y,X.\n"), std::string::npos) << report;
}
