/*
 * Builds the batch program's command line with the CLI11 library, parses it, and dispatches the
 * run to `simulate`, `gather`, or a `CBatchRun` that handles `analyse` and `open`. Every option is
 * bound to a local variable in `RunCli`, so those locals are read only after `app.parse` returns.
 * The raw texts are then checked and converted with the parsers from CliOptions: split, merge and
 * position edits and reliability queries are rebuilt in command-line order from the parse order.
 * `Simulate` writes a synthetic survey into a folder, then a truth.json made by `TruthJson` that
 * records the parameters the survey was drawn from. Usage errors from CLI11 and from `CUsageError`
 * both end in `kExitUsage` and a pointer to --help.
 */
#include "cli/Cli.h"

#include <QGuiApplication>
#include <QPainter>
#include <CLI/CLI.hpp>
#include <clocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "cli/CalibrationOutput.h"
#include "cli/Gather.h"
#include "cli/GraphImage.h"
#include "cli/Plots.h"
#include "cli/Summary.h"
#include "cli/TerminalUi.h"
#include "document/TesselDoc.h"
#include "export/BitmapExport.h"
#include "export/CalibrationReport.h"
#include "export/HtmlReport.h"
#include "export/KmlExport.h"
#include "export/GisExport.h"
#include "export/TableExport.h"
#include "analysis/Calibration.h"
#include "mapping/Coordinates.h"
#include "model/BinaryFile.h"
#include "model/FileTypes.h"
#include "model/NumberText.h"
#include "render/GraphPainter.h"
#include "picture/Headless.h"
#include "readers/CsvReader.h"
#include "tools/SurveySimulator.h"
#include "version/Version.h"
#include "workspace/WorkspaceRestore.h"

#include "cli/BatchRun.h"
#include "cli/CliOptions.h"

using json = nlohmann::ordered_json;
using namespace cli;

namespace {

// ---- simulate -----------------------------------------------------------------------------

json TruthJson(const CSimulatedSurvey& s) {
  // ordered_json keeps keys in insertion order, so truth.json lists its sections in the order they
  // are set below.
  json truth;
  truth["version"] = 1;
  truth["kind"] = SurveyKindName(s.kind);
  truth["scale"] = SurveyScaleName(s.scale);
  truth["seed"] = s.seed;
  truth["logs"] = s.logs;
  // A survey without a map still gets the "map" key, as null, so every truth.json has the same
  // keys.
  if (s.map.empty()) {
    truth["map"] = nullptr;
  } else {
    truth["map"] = {{"file", s.map},
                    {"format", s.mapFormat},
                    {"widthPx", s.mapWidthPx},
                    {"heightPx", s.mapHeightPx},
                    {"metresPerPixel", s.metresPerPixel}};
  }
  // The model is first described as the log-distance form; the block below rewrites "levelDbm"
  // only when a standard propagation model drew the levels.
  truth["model"] = {{"levelDbm", "interceptDb + slopeDb * log10(distance in metres) + shadowing + fading"},
                    {"shadowingSigmaDb", s.shadowingSigmaDb},
                    {"shadowingDecorrelationM", s.shadowingDecorrelationM},
                    {"fadingSigmaDb", s.fadingSigmaDb}};
  // With a standard model, the text names the K constants and states that the result is still the
  // same log-distance line, so interceptDb and slopeDb per transmitter keep their meaning.
  if (s.model.use) {
    truth["model"]["levelDbm"] =
        "powerDbm + gainDbi - (K1 + K2 log10 d + K3 log10 antennaHeightM + K5 log10 antennaHeightM log10 d + "
        "K6 mobileHeightM), d in km, + shadowing + fading (the same as interceptDb + slopeDb * log10(distance in "
        "metres))";
    truth["model"]["propagationModel"] = PropagationModelName(s.model.model);
    truth["model"]["mobileHeightM"] = s.model.mobileHeightM;
  }
  truth["route"] = {{"metres", s.routeMetres}, {"speedMps", s.speedMps}, {"seconds", s.logSeconds}};
  json transmitters = json::array();
  for (const auto& t : s.transmitters) {
    json j;
    j["name"] = t.name;
    j["frequencyMHz"] = t.frequencyMHz;
    // Each coordinate pair is written as null when the transmitter lacks that kind of position, so
    // readers can tell "absent" from zero.
    j["latitude"] = t.geographic ? json(t.latitude) : json(nullptr);
    j["longitude"] = t.geographic ? json(t.longitude) : json(nullptr);
    j["y"] = t.hasLocal ? json(t.y) : json(nullptr);
    j["x"] = t.hasLocal ? json(t.x) : json(nullptr);
    j["slopeDb"] = t.slopeDb;
    j["interceptDb"] = t.interceptDb;
    // The exponent is derived from the slope per decade, for example slopeDb -35 gives 3.5.
    j["pathLossExponent"] = -t.slopeDb / 10;
    j["eirpDbm"] = t.eirpDbm;
    j["receiver"] = t.receiver;
    j["channel"] = t.channel;
    // Only transmitters drawn from a standard model carry power, gain, antenna height and the
    // model constants.
    if (t.standardModel) {
      j["powerDbm"] = t.powerDbm;
      j["gainDbi"] = t.gainDbi;
      j["antennaHeightM"] = t.antennaHeightM;
      json constants = json::object();
      // Constants are keyed by their names in index order, 0 to kModelConstantCount - 1, read from
      // the transmitter's constants array.
      for (int k = 0; k < kModelConstantCount; ++k) constants[ModelConstantName(k)] = t.constants[size_t(k)];
      j["constants"] = constants;
    }
    transmitters.push_back(j);
  }
  truth["transmitters"] = transmitters;
  return truth;
}

// Steps run in a fixed order: parse kind and scale, make the folder, simulate into it, write
// truth.json beside the logs, then print what was written. Any failure after parsing returns
// kExitOutputFailed with a message on `err`.
int Simulate(const std::string& kindText, const std::string& folder, uint64_t seed, const std::string& scaleText,
             const CSimulationModel& model, std::ostream& out, std::ostream& err) {
  SurveyKind kind;
  SurveyScale scale;
  if (!ParseSurveyKind(kindText, kind) || !ParseSurveyScale(scaleText, scale)) return kExitUsage;
  std::error_code ec;
  // The error_code overload reports failure instead of throwing, and an existing folder is not an
  // error.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    err << kProgram << ": the folder \"" << folder << "\" could not be made: " << ec.message() << "\n";
    return kExitOutputFailed;
  }
  CSimulatedSurvey survey;
  std::string error;
  if (!SimulateSurvey(kind, scale, seed, folder, model, survey, error)) {
    err << kProgram << ": " << error << "\n";
    return kExitOutputFailed;
  }
  const std::string truthPath = (std::filesystem::path(folder) / "truth.json").string();
  // truth.json is indented by two spaces and ends with a newline.
  if (!WriteTextFile(truthPath, TruthJson(survey).dump(2) + "\n", error)) {
    err << kProgram << ": could not write " << truthPath << ": " << error << "\n";
    return kExitOutputFailed;
  }
  out << "Simulated a " << SurveyScaleName(scale) << " " << SurveyKindName(kind) << " survey (seed " << seed
      << ") in " << folder << ":\n";
  // "same" lines list the survey's alternates, printed after the logs.
  for (const auto& log : survey.logs) out << "  log    " << log << "\n";
  for (const auto& same : survey.alternates) out << "  same   " << same << "\n";
  if (!survey.map.empty()) out << "  map    " << survey.map << "\n";
  if (model.use)
    out << "  model  " << PropagationModelName(model.model) << " (K1 and K2 in truth.json, per transmitter)\n";
  out << "  truth  truth.json (" << survey.transmitters.size() << " transmitters)\n";
  return kExitOk;
}

}  // namespace

// --help-all: the short list of --help, then each subcommand in a block of its own under
// "Subcommand NAME:" with its positionals and options. help2man makes the manual page's
// sections from these headings.
class CHelpAllFormatter : public CLI::Formatter {
 public:
  // For --help-all the base formatter is asked for the Normal listing, which keeps the short
  // subcommand list, and a full block for each subcommand is appended after it; other modes pass
  // through unchanged.
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    const bool all = mode == CLI::AppFormatMode::All;
    std::string text = CLI::Formatter::make_subcommands(app, all ? CLI::AppFormatMode::Normal : mode);
    if (all)
      for (const CLI::App* sub : app->get_subcommands({})) text += Block(sub);
    return text;
  }

 private:
  std::string Block(const CLI::App* sub) const {
    // The "Subcommand NAME:" heading line is the marker the manual page sections are built from.
    std::string text = "\nSubcommand " + sub->get_name() + ":\n  " + sub->get_description() + "\n\n";
    for (const CLI::Option* o : sub->get_options({})) {
      // Help flags and options with an empty group, which CLI11 does not show in help, are left
      // out of the block.
      if (o == sub->get_help_ptr() || o == sub->get_help_all_ptr() || o->get_group().empty()) continue;
      // The second argument tells the formatter whether to lay the option out as a positional.
      text += make_option(o, o->get_positional());
    }
    return text;
  }
};

// All option targets are locals of this function. After `app.parse`, the analyse texts are turned
// into edits and queries, every output set is checked, and then one handler runs.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  CLI::App app{"Veltrano Analyzer batch program: analyse CW signal surveys without a window.", kProgram};
  app.formatter(std::make_shared<CHelpAllFormatter>());
  // Exactly one subcommand must be given.
  app.require_subcommand(1, 1);
  // Fallthrough lets the common options such as --assume-yes or --quiet appear after the
  // subcommand name too.
  app.fallthrough();
  CCommonOptions common;
  auto* yes = app.add_flag("--assume-yes", common.assumeYes, "Answer every question with Yes");
  app.add_flag("--assume-no", common.assumeNo, "Answer every question with No")->excludes(yes);
  app.add_flag("--quiet,-q", common.quiet, "No progress bar");
  app.set_version_flag("--version", std::string(kProgram) + " " + VeltranoVersionText(), "Print the version and exit");
  // The manual page is made from this help, so it lists every subcommand and option.
  app.set_help_all_flag("--help-all", "Print the help of every subcommand and exit");
  // A usage error points to --help alone, as the program's own usage errors do.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    // The same trailer as the CUsageError handler below, so both kinds of usage error read alike.
    return std::string(e.what()) + "\nRun with --help for more information.\n";
  });

  // analyse
  CAnalyseOptions a;
  // The vectors below receive the raw SPEC texts; they become structured edits and queries only
  // after parsing.
  COutputOptions analyseOutputs;
  std::vector<std::string> splits, merges, positions, reliabilities, radii;
  // Each repeatable SPEC option uses expected(1) with TakeAll, so every occurrence adds one value
  // and none are dropped.
  auto* analyse = app.add_subcommand("analyse", "A new project from survey logs: load, \"Done\", \"Plot Contour\"");
  analyse->add_option("LOG", a.logs, "Survey logs (KLF, BOA, TLF, CSD, delimited text .csv/.tsv/.txt; typed by their names)")
      ->required();
  std::string csvColumns, csvDelimiter, csvDecimal, csvLevelUnit;
  analyse->add_option("--csv-columns", csvColumns,
                      "Columns of delimited text logs: lat=COL,lon=COL,freq=COL,level=COL[,time=COL][,channel=COL]"
                      "[,samples=COL]; COL is a header name or a number from 1")
      ->type_name("ROLE=COL,...");
  analyse->add_option("--csv-delimiter", csvDelimiter, "Delimiter of delimited text logs: , ; tab or | (default: detected)");
  analyse->add_option("--csv-decimal", csvDecimal, "Decimal mark of delimited text logs: . or , (default: detected)");
  analyse->add_option("--csv-level-unit", csvLevelUnit, "Level unit of delimited text logs (default: from the header, else dBm)")
      ->check(CLI::IsMember({"dBm", "dBuV"}));
  auto* mapOption = analyse->add_option("--map", a.map, "A projection file (CPF, DPF, GPF, BPF, LPF)")
                        ->type_name("FILE");
  analyse->add_option("--map-set", a.mapSet, "Up to four geo-coded projection files as one map set")
      ->type_name("FILE...")
      ->excludes(mapOption);
  analyse->add_flag("--no-merge", a.noMerge, "Each file keeps its own base stations");
  analyse->add_option("--unit", a.unit, "Distances shown and typed in feet or metres")
      ->check(CLI::IsMember({"feet", "metres", "meters"}));
  // The option pointers are kept so that parse_order entries can be matched back to their option.
  auto* splitOption = analyse->add_option("--split", splits, "Split a station: I:YMAX,YMIN,XMIN,XMAX:NAME")
                          ->type_name("SPEC")
                          ->expected(1)
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  auto* mergeOption =
      analyse->add_option("--merge", merges, "Merge stations of one band: I,J[,K...]:NAME")->type_name("SPEC")->expected(1)
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  auto* positionOption = analyse->add_option("--position", positions, "Give a station's position: I:Y,X")
                             ->type_name("SPEC")
                             ->expected(1)
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  analyse->add_option("--select", a.select, "Stations of the combined coverage: all or I,J,... (default all)");
  std::string cellSize, powerRange;
  analyse->add_option("--cell-size", cellSize, "Combined grid cell size X[,Y] in display units")
      ->type_name("X[,Y]");
  analyse->add_option("--power-range", powerRange, "Power range LOW,HIGH in dBm (default -120,-30)")
      ->type_name("LOW,HIGH");
  auto* noCoverage = analyse->add_flag("--no-coverage", a.noCoverage, "Skip \"Plot Contour\"");
  auto* reliabilityOption =
      analyse->add_option("--reliability", reliabilities, "\"->\": I:THRESHOLD:RADIUS (I may be all)")
          ->type_name("SPEC")
          ->expected(1)
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  auto* radiusOption =
      analyse->add_option("--radius-for", radii, "\"<-\": I:THRESHOLD:RELIABILITY (I may be all)")
          ->type_name("SPEC")
          ->expected(1)
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  AddOutputOptions(analyse, analyseOutputs);

  // open
  std::string workspace;
  COutputOptions openOutputs;
  auto* open = app.add_subcommand("open", "Open a saved workspace (as File Open does)");
  open->add_option("WORKSPACE", workspace, "The workspace file (.vws)")->required();
  AddOutputOptions(open, openOutputs);

  // simulate
  std::string kind, folder, scale = "small";
  uint64_t seed = 1;
  auto* simulate = app.add_subcommand("simulate", "Write a synthetic survey with its truth.json");
  simulate->add_option("--kind", kind,
                       "gps (KLF on a GPF map), csd (CSD on a BPF floor plan), mixed (DPF), tlf, csv (the gps drive as "
                       "delimited text: long, wide and semicolon/decimal-comma files)")
      ->required()
      ->check(CLI::IsMember({"gps", "csd", "mixed", "tlf", "csv"}));
  simulate->add_option("--out", folder, "Output folder")->required()->type_name("DIR");
  simulate->add_option("--seed", seed, "Random seed (default 1)");
  simulate->add_option("--scale", scale, "small or large (default small)")->check(CLI::IsMember({"small", "large"}));
  CSimulationModel simulationModel;
  std::string simulationModelName;
  std::string k1, k2, rxHeight;
  {
    std::vector<std::string> names;
    for (PropagationModel m : PropagationModels()) names.push_back(PropagationModelName(m));
    auto* model = simulate
                      ->add_option("--model", simulationModelName,
                                   "Draw the levels from a standard propagation model (not for csd), with antenna "
                                   "heights and powers in truth.json")
                      ->type_name("MODEL")
                      ->check(CLI::IsMember(names));
    simulate->add_option("--k1", k1, "The model's K1 in dB (default: the model's own)")->needs(model);
    simulate->add_option("--k2", k2, "The model's K2 in dB per decade (default: the model's own)")->needs(model);
    simulate->add_option("--rx-height", rxHeight, "Mobile antenna height in metres (default 1.5)")
        ->type_name("M")
        ->needs(model);
  }

  // gather
  std::vector<std::string> summaries;
  std::string gathered = "-";
  auto* gather = app.add_subcommand("gather", "Gather the stations of many --summary files into one CSV");
  gather->add_option("SUMMARY", summaries, "Summary files (JSON) of separate runs")->required();
  gather->add_option("--out", gathered, "The CSV file (default -, the standard output)")->type_name("FILE");

  // CLI11 wants a C-style argv: the program name is put first, and the char pointers point into
  // `argv_`, which must outlive the parse.
  std::vector<std::string> argv_{kProgram};
  argv_.insert(argv_.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_) argv.push_back(s.data());
  try {
    app.parse(int(argv.size()), argv.data());
    if (analyse->parsed()) {
      // Edits and questions in the order given.
      size_t k[5] = {};
      // parse_order names an option once per occurrence, in command-line order, so the k-th match
      // takes the k-th stored value. For example, "--merge A --split B --merge C" yields Merge A,
      // Split B, Merge C, and queries keep their own relative order in the same way.
      for (const CLI::Option* option : analyse->parse_order()) {
        CEdit edit;
        if (option == splitOption) {
          edit.kind = CEdit::Kind::Split;
          edit.split = ParseSplit(splits[k[0]++]);
          a.edits.push_back(edit);
        }
        if (option == mergeOption) {
          edit.kind = CEdit::Kind::Merge;
          edit.merge = ParseMerge(merges[k[1]++]);
          a.edits.push_back(edit);
        }
        if (option == positionOption) {
          edit.kind = CEdit::Kind::Position;
          edit.position = ParsePosition(positions[k[2]++]);
          a.edits.push_back(edit);
        }
        if (option == reliabilityOption) a.queries.push_back(ParseQuery(reliabilities[k[3]++], true));
        if (option == radiusOption) a.queries.push_back(ParseQuery(radii[k[4]++], false));
      }
      if (!csvColumns.empty()) {
        std::string error;
        if (!ParseCsvColumns(csvColumns, a.csv, error)) throw CUsageError("--csv-columns: " + error);
      }
      if (!csvDelimiter.empty()) a.csv.delimiter = ParseCsvDelimiter(csvDelimiter);
      if (!csvDecimal.empty()) a.csv.decimal = ParseCsvDecimal(csvDecimal);
      if (!csvLevelUnit.empty()) a.csv.levelUnit = csvLevelUnit == "dBuV" ? CsvLevelUnit::Dbuv : CsvLevelUnit::Dbm;
      // Called for its validation only: an invalid index throws CUsageError, and the text stays in
      // `a.select`.
      if (a.select != "all") StationListArg("--select", a.select);
      if (!cellSize.empty()) a.cellSize = ParseCellSize(cellSize);
      if (!powerRange.empty()) a.powerRange = ParsePowerRange(powerRange);
      // CLI11 accepts any number of --map-set files, so the count limit is checked here.
      if (a.mapSet.size() > CProjectionFilePicker::kMaxFiles) throw CUsageError("--map-set: at most 4 projection files");
      // Dereferencing the flag option gives its count, non-zero when --no-coverage was given.
      if (*noCoverage && !analyseOutputs.coverageCsv.empty())
        throw CUsageError("--coverage-csv needs the combined coverage; leave out --no-coverage");
    }
    // Both output sets are checked whichever subcommand ran; the unparsed one still holds its
    // defaults, which pass every check.
    for (COutputOptions* o : {&analyseOutputs, &openOutputs}) {
      if (o->report && o->summary == "-") throw CUsageError("--report and --summary - both write to standard output");
      CheckExportOptions(o->exports);
      CheckImageOptions(*o);
      CheckCalibrationOptions(o->calibration);
      // Runs after CheckExportOptions, which fills `antennas` from the texts; antenna details are
      // used only by the HTML report or a calibration.
      if (!o->exports.antennas.empty() && o->exports.htmlReport.empty() && o->calibration.model.empty())
        throw CUsageError("--antenna needs --html-report or --calibrate");
    }
    if (simulate->parsed()) {
      // The model options are converted only when --model was given; --k1, --k2 and --rx-height
      // already require it through `needs`.
      if (!simulationModelName.empty()) {
        simulationModel.use = true;
        ParsePropagationModel(simulationModelName, simulationModel.model);
        if (!k1.empty()) simulationModel.k1 = NumberArg("--k1", k1);
        if (!k2.empty()) simulationModel.k2 = NumberArg("--k2", k2);
        if (!rxHeight.empty()) simulationModel.mobileHeightM = NumberArg("--rx-height", rxHeight);
        if (kind == "csd") throw CUsageError("--model: a CSD walk on a floor plan keeps its log-distance model");
        // Written as !(> 0) so that NaN is refused as well as zero and negative heights.
        if (!(simulationModel.mobileHeightM > 0)) throw CUsageError("--rx-height: give a height above 0 m");
      }
      return Simulate(kind, folder, seed, scale, simulationModel, out, err);
    }
    if (gather->parsed()) return GatherSummaries(summaries, gathered, out, err);
    // A CBatchRun is created only for analyse and open, after every option has been checked.
    CBatchRun run(out, err, common, errIsTerminal);
    if (analyse->parsed()) return run.Analyse(a, analyseOutputs);
    return run.Open(workspace, openOutputs);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, the version or the parse error. It returns 0 for --help,
    // --help-all and --version, which map to kExitOk; every other parse error maps to kExitUsage.
    const int code = app.exit(e, out, err);
    return code == 0 ? kExitOk : kExitUsage;
  } catch (const CUsageError& e) {
    // CUsageError comes from the option parsers and the checks above, none of which CLI11 knows
    // about.
    err << kProgram << ": " << e.what() << "\nRun with --help for more information.\n";
    return kExitUsage;
  }
}
