// Bad arguments, refused inputs and refused runs: the exit status, the message, and
// no output written by halves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/Cli.h"
#include "cli/CliTestSupport.h"
#include "tools/TlfWriter.h"

namespace {

// A substring check, since each error text holds more than the part a case tests.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each case must exit with kExitUsage, name its problem on the error stream, add the help hint,
// and write nothing to standard output.
TEST(ExitStatus, BadArgumentsGiveOneWithAUsageHint) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // An unknown subcommand gets the same message as none at all. --power-range is tried both as a
  // separate value and joined with '=', so both spellings reach the same range check.
  const std::vector<Case> cases = {
      {{}, "A subcommand is required"},
      {{"frob"}, "A subcommand is required"},
      {{"analyse"}, "LOG is required"},
      {{"analyse", "a.klf", "--split", "0:1,2"}, "expected I:YMAX,YMIN,XMIN,XMAX:NAME"},
      {{"analyse", "a.klf", "--split", "0:1,2,3,4:N"}, "YMIN must not exceed YMAX"},
      {{"analyse", "a.klf", "--merge", "0:Name"}, "at least two stations"},
      {{"analyse", "a.klf", "--position", "a:1,2"}, "is not a station index"},
      {{"analyse", "a.klf", "--position", "0:1;2"}, "expected I:Y,X"},
      {{"analyse", "a.klf", "--position", "0:north,2"}, "is not a number"},
      {{"analyse", "a.klf", "--select", "0,x"}, "is not a station index"},
      {{"analyse", "a.klf", "--power-range", "-100,-200"}, "LOW and HIGH must lie within -120 .. -30"},
      {{"analyse", "a.klf", "--power-range=-130,-40"}, "LOW and HIGH must lie within -120 .. -30"},
      {{"analyse", "a.klf", "--power-range", "-100"}, "expected LOW,HIGH"},
      {{"analyse", "a.klf", "--cell-size", "0"}, "above 0"},
      {{"analyse", "a.klf", "--cell-size", "1,2,3"}, "expected X[,Y]"},
      {{"analyse", "a.klf", "--reliability", "0:-90"}, "expected I:THRESHOLD:RADIUS"},
      {{"analyse", "a.klf", "--radius-for", "0:-90:high"}, "is not a number"},
      {{"analyse", "a.klf", "--unit", "yards"}, "yards"},
      {{"analyse", "a.klf", "--map", "a.gpf", "--map-set", "b.gpf"}, "excludes"},
      {{"analyse", "a.klf", "--map-set", "1.gpf", "2.gpf", "3.gpf", "4.gpf", "5.gpf"}, "at most 4"},
      {{"--assume-yes", "--assume-no", "analyse", "a.klf"}, "excludes"},
      {{"analyse", "a.klf", "--no-coverage", "--coverage-csv", "c.csv"}, "leave out --no-coverage"},
      {{"analyse", "a.klf", "--report", "--summary", "-"}, "both write to standard output"},
      {{"analyse", "a.klf", "--variant", "X"}, "X"},
      {{"analyse", "a.klf", "--delimiter", "pipe"}, "pipe"},
      {{"open"}, "WORKSPACE is required"},
      {{"simulate", "--kind", "radar", "--out", "d"}, "radar"},
      {{"simulate", "--out", "d"}, "--kind is required"},
  };
  for (const Case& c : cases) {
    std::string line;
    // Joins the arguments so a failure shows which case broke.
    for (const auto& a : c.args) line += a + " ";
    CCliResult r = Cli(c.args);
    EXPECT_EQ(r.status, kExitUsage) << line << "\n" << r.err;
    EXPECT_TRUE(Contains(r.err, c.message)) << line << "\n" << r.err;
    EXPECT_TRUE(Contains(r.err, "Run with --help for more information.")) << line;
    // A usage error writes nothing to standard output, even when --summary - asked to write there.
    EXPECT_TRUE(r.out.empty()) << line;
  }
  // Help is no error.
  CCliResult help = Cli({"analyse", "--help"});
  // Help goes to standard output with kExitOk, and lists analyse's options such as --radius-for.
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_TRUE(Contains(help.out, "--radius-for"));
}

// Each refused input must exit with kExitInputRefused, give its messages, and leave no summary
// behind.
TEST(ExitStatus, AMissingOrRefusedInputGivesTwoWithItsMessage) {
  CTempDir dir;
  // A readable 40-point drive, so that in the mixed cases only the other file can cause the
  // refusal.
  const std::string good = dir.Write("good.klf", ShortKlfDrive(40));
  // A block longer than 4096 bytes.
  const std::string bad = dir.Write("bad.klf", {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 1});
  CTlfWriter tlf;  // fast records but no identification record
  // A single fast record with one steady receiver block and three empty ones. The file is expected
  // to be refused with the old-version message.
  tlf.Fast({}, {TlfReceiverBlock::Steady(5, {0, 851, 0, 250, 1, 400, 0}, 70), {}, {}, {}});
  const std::string oldTlf = dir.Write("old.tlf", tlf.File());
  // Eight bytes that do not begin as a workspace, so open must refuse the file by its content
  // rather than as missing.
  const std::string notWorkspace = dir.Write("project.vws", {'P', 'K', 3, 4, 0, 0, 0, 0});
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {{"analyse", dir.File("missing.klf")},
       {"File Open Error: Could not open file \"" + dir.File("missing.klf") + "\".", "A survey log was refused"}},
      {{"analyse", good, dir.File("missing.tlf")}, {"Could not open file \"" + dir.File("missing.tlf") + "\"."}},
      {{"analyse", good, bad}, {"Invalid File: File is not a valid KLF or BOA file: \"" + bad + "\"."}},
      {{"analyse", oldTlf},
       {"This file is generated from an old-version tamrack data log software.",
        "File is not a valid TLF file: \"" + oldTlf + "\"."}},
      {{"analyse", good, "--map", dir.File("none.gpf")},
       {"File Open Error: Could not open file \"" + dir.File("none.gpf") + "\"", "was not loaded"}},
      {{"analyse", good, "--map", good}, {"File is not recognized as a GPF file."}},
      {{"open", dir.File("none.vws")}, {"Could not open file \"" + dir.File("none.vws") + "\""}},
      {{"open", notWorkspace}, {"File is not recognized as a VWS file."}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Every case asks for a summary; it must not exist afterwards, so loading fails before any
    // output is made.
    args.insert(args.end(), {"-q", "--summary", dir.File("summary.json")});
    CCliResult r = Cli(args);
    // c.args[1] names the case in failures; every case here has at least two arguments.
    EXPECT_EQ(r.status, kExitInputRefused) << c.args[1] << "\n" << r.err;
    for (const auto& m : c.messages) EXPECT_TRUE(Contains(r.err, m)) << m << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("summary.json"))) << c.args[1];
  }
}

// Inputs that load but whose run is refused exit with kExitRunRefused and leave neither summary
// nor workspace.
TEST(ExitStatus, ARefusedRunGivesThree) {
  CTempDir dir;
  const std::string few = dir.Write("few.klf", ShortKlfDrive(12));
  // Two carriers, 851.025 and 869.5 MHz, which the merge case expects to be refused as lying in
  // different bands.
  const std::string two = dir.Write("two.klf", ShortKlfDrive(40, {851.025, 869.5}));
  // The CSD walk is analysed without --map, which the last case expects to be refused for lacking
  // a projected map.
  CCliResult sim = Cli({"simulate", "--kind", "csd", "--out", dir.File("csd")});
  ASSERT_EQ(sim.status, 0);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      // A station of 12 points: no valid channel for the combined coverage.
      {{"analyse", few}, {"No Valid Channel: Please Select Valid Channel!", "combined coverage was not computed"}},
      {{"analyse", few, "--assume-no"}, {"[answered No]", "post-processing run was not started"}},
      {{"analyse", two, "--merge", "0,1:Both"},
       {"The selected channels are in different band.", "--merge: the stations were not merged"}},
      {{"analyse", two, "--split", "0:1,0,0,1:Nothing"}, {"nothing was split"}},
      {{"analyse", dir.File("csd/walk.csd")},
       {"Please Input Projection File: This type of data file(s) need a projected map for processing.",
        "give it with --map"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Both a summary and a workspace are requested, so the checks below show that neither kind of
    // output is started on a refused run.
    args.insert(args.end(), {"-q", "--summary", dir.File("summary.json"), "--workspace", dir.File("w.vws")});
    CCliResult r = Cli(args);
    EXPECT_EQ(r.status, kExitRunRefused) << c.args[1] << "\n" << r.err;
    for (const auto& m : c.messages) EXPECT_TRUE(Contains(r.err, m)) << m << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("summary.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("w.vws")));
  }
  // A station index the project does not have is a bad argument, found after the load.
  CCliResult r = Cli({"analyse", two, "-q", "--select", "0,5"});
  // The check needs the loaded project's station count, so it comes after loading yet still gives
  // the usage status.
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_TRUE(Contains(r.err, "--select: station 5 does not exist (the project has 2 stations, 0 to 1)")) << r.err;
}

// Outputs are either written whole or not at all, existing files are kept on failure, and missing
// folders are created.
TEST(ExitStatus, NoOutputIsLeftHalfWritten) {
  CTempDir dir;
  const std::string few = dir.Write("few.klf", ShortKlfDrive(12));
  const std::string good = dir.Write("good.klf", ShortKlfDrive(60));
  std::filesystem::create_directory(dir.File("out"));
  {
    // Placeholder contents, so the reads below show whether a run replaced a file or kept it.
    std::ofstream(dir.File("out/summary.json")) << "old summary";
    std::ofstream(dir.File("out/table.txt")) << "old table";
  }
  // A refused run leaves earlier outputs as they were and writes nothing.
  CCliResult refused = Cli({"analyse", few, "-q", "--summary", dir.File("out/summary.json"), "--table",
                            dir.File("out/table.txt"), "--workspace", dir.File("out/w.vws")});
  EXPECT_EQ(refused.status, kExitRunRefused);
  EXPECT_EQ(ReadText(dir.File("out/summary.json")), "old summary");
  EXPECT_EQ(ReadText(dir.File("out/table.txt")), "old table");
  // Only the two placeholders remain: no workspace and no temporary file.
  EXPECT_EQ(FolderFiles(dir.File("out")), (std::vector<std::string>{"summary.json", "table.txt"}));

  // An output that cannot be written (its name is a folder): status 4, the earlier
  // outputs complete, the old file kept, no temporary file left behind.
  std::filesystem::create_directory(dir.File("out/coverage.csv"));
  // The table is given before the failing coverage CSV and is rewritten. The summary, given after
  // it, must keep its old content.
  CCliResult failed = Cli({"analyse", good, "-q", "--table", dir.File("out/table.txt"), "--coverage-csv",
                           dir.File("out/coverage.csv"), "--summary", dir.File("out/summary.json")});
  EXPECT_EQ(failed.status, kExitOutputFailed) << failed.err;
  EXPECT_TRUE(Contains(failed.err, "was not written")) << failed.err;
  EXPECT_NE(ReadText(dir.File("out/table.txt")), "old table");
  EXPECT_EQ(ReadText(dir.File("out/summary.json")), "old summary");
  EXPECT_EQ(FolderFiles(dir.File("out")), (std::vector<std::string>{"coverage.csv", "summary.json", "table.txt"}));
  // The folder standing in the coverage CSV's place is left as it was.
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("out/coverage.csv")));

  // The workspace likewise.
  std::filesystem::create_directory(dir.File("out/w.vws"));
  // The workspace path is now a folder, so saving must fail with the program's own message and
  // leave the folder in place.
  CCliResult workspace = Cli({"analyse", good, "-q", "--workspace", dir.File("out/w.vws")});
  EXPECT_EQ(workspace.status, kExitOutputFailed);
  EXPECT_TRUE(Contains(workspace.err, "Can not write the file! The previous file is unchanged.")) << workspace.err;
  // The listing holds only names, so it shows that no temporary file was left beside the workspace
  // folder.
  EXPECT_EQ(FolderFiles(dir.File("out")),
            (std::vector<std::string>{"coverage.csv", "summary.json", "table.txt", "w.vws"}));

  // Missing folders of the outputs are made.
  CCliResult made = Cli({"analyse", good, "-q", "--summary", dir.File("new/deeper/summary.json")});
  // Two missing folder levels are created before the summary is written.
  EXPECT_EQ(made.status, kExitOk) << made.err;
  EXPECT_TRUE(ReadJson(dir.File("new/deeper/summary.json")).is_object());
}

}  // namespace
