/*
 * Turns the texts of command-line options into typed values and registers the output, export, GIS
 * and calibration options on a CLI11 subcommand. Each parser throws CUsageError with the option
 * name and the offending text, which RunCli reports as a usage error. The Add* functions only bind
 * options to string or flag fields; the matching Check* functions must run after the parse, to
 * validate those strings and fill the derived fields (antenna edits, graph picture settings,
 * calibration settings). A few helpers support painting outside a window: the program's folder,
 * the headless GUI object, and a default-size snapshot of the graph.
 */
#include "cli/CliOptions.h"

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

using json = nlohmann::ordered_json;

namespace cli {

// ---- Parsing of option values ----------------------------------------------------------

bool ParseInt(const std::string& text, int& value) {
  // The whole text must be consumed. from_chars refuses a leading '+' or blank, and an
  // out-of-range value reports an error, so "12a", " 5" and "99999999999" are all refused.
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Parsing of the number itself is left to ParseNumber; an empty text is refused before it is
// called.
bool ParseDouble(const std::string& text, double& value) {
  // No blanks around an option's number: the shell has already split the words.
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  const std::optional<double> number = ParseNumber(text);
  if (number) value = *number;
  return number.has_value();
}

// getline yields no final empty field, so a trailing separator adds one here: "1,2," gives
// {"1","2",""}. An empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// "A:B:REST" into its first `count` parts and the rest (which may hold the separator).
std::vector<std::string> SplitFields(const std::string& text, size_t count) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (size_t k = 0; k + 1 < count; ++k) {
    const size_t colon = text.find(':', at);
    if (colon == std::string::npos) break;
    fields.push_back(text.substr(at, colon - at));
    at = colon + 1;
  }
  fields.push_back(text.substr(at));
  return fields;
}

// Only whole numbers from 0 upward are accepted; any upper bound is left to the run.
int StationArg(const std::string& option, const std::string& text) {
  int index = 0;
  if (!ParseInt(text, index) || index < 0)
    throw CUsageError(option + ": \"" + text + "\" is not a station index (0, 1, 2, ...)");
  return index;
}

double NumberArg(const std::string& option, const std::string& text) {
  double value = 0;
  if (!ParseDouble(text, value)) throw CUsageError(option + ": \"" + text + "\" is not a number");
  return value;
}

// Every comma-separated part must be an index, so "0,,2" is refused on its empty part.
std::vector<int> StationListArg(const std::string& option, const std::string& text) {
  std::vector<int> list;
  for (const std::string& part : Split(text, ',')) list.push_back(StationArg(option, part));
  return list;
}


// The name is the rest after the second colon and may itself contain colons. Equal bounds are
// allowed; only inverted ones are refused.
CSplitEdit ParseSplit(const std::string& text) {
  const std::string option = "--split " + text;
  auto fields = SplitFields(text, 3);
  if (fields.size() != 3) throw CUsageError(option + ": expected I:YMAX,YMIN,XMIN,XMAX:NAME");
  auto box = Split(fields[1], ',');
  if (box.size() != 4) throw CUsageError(option + ": expected four bounds YMAX,YMIN,XMIN,XMAX");
  CSplitEdit e;
  e.station = StationArg(option, fields[0]);
  e.yMax = NumberArg(option, box[0]);
  e.yMin = NumberArg(option, box[1]);
  e.xMin = NumberArg(option, box[2]);
  e.xMax = NumberArg(option, box[3]);
  e.name = fields[2];
  if (e.yMin > e.yMax || e.xMin > e.xMax) throw CUsageError(option + ": YMIN must not exceed YMAX, nor XMIN XMAX");
  return e;
}

CMergeEdit ParseMerge(const std::string& text) {
  const std::string option = "--merge " + text;
  auto fields = SplitFields(text, 2);
  if (fields.size() != 2) throw CUsageError(option + ": expected I,J[,K...]:NAME");
  CMergeEdit e;
  e.stations = StationListArg(option, fields[0]);
  e.name = fields[1];
  if (e.stations.size() < 2) throw CUsageError(option + ": name at least two stations");
  return e;
}

// Y and X are checked as numbers but stored as the typed text.
CPositionEdit ParsePosition(const std::string& text) {
  const std::string option = "--position " + text;
  auto fields = SplitFields(text, 2);
  if (fields.size() != 2) throw CUsageError(option + ": expected I:Y,X");
  auto yx = Split(fields[1], ',');
  if (yx.size() != 2) throw CUsageError(option + ": expected I:Y,X");
  CPositionEdit e;
  e.station = StationArg(option, fields[0]);
  // The results are discarded: these calls only reject text that is not a number.
  NumberArg(option, yx[0]);
  NumberArg(option, yx[1]);
  e.y = yx[0];
  e.x = yx[1];
  return e;
}

// `fromRadius` is true for --reliability, which gives a radius and asks for a reliability; it
// chooses both the option name in messages and the field that receives the third value.
CReliabilityQuery ParseQuery(const std::string& text, bool fromRadius) {
  const std::string option = std::string(fromRadius ? "--reliability " : "--radius-for ") + text;
  auto fields = SplitFields(text, 3);
  // Unlike a split name, the third field may not contain a colon, so "0:-90:5:x" is refused.
  if (fields.size() != 3 || fields[2].find(':') != std::string::npos)
    throw CUsageError(option + (fromRadius ? ": expected I:THRESHOLD:RADIUS" : ": expected I:THRESHOLD:RELIABILITY"));
  CReliabilityQuery q;
  q.fromRadius = fromRadius;
  // "all" is stored as station -1.
  q.station = fields[0] == "all" ? -1 : StationArg(option, fields[0]);
  // Threshold and third value are checked as numbers, then kept as text.
  NumberArg(option, fields[1]);
  NumberArg(option, fields[2]);
  q.threshold = fields[1];
  (fromRadius ? q.radius : q.reliability) = fields[2];
  return q;
}

// ---- Options -------------------------------------------------------------------------------

// ---- Export options: the graph bitmap, the KML overlay and the HTML report --------------



CAntennaEdit ParseAntenna(const std::string& text) {
  const std::string option = "--antenna " + text;
  auto fields = SplitFields(text, 5);
  if (fields.size() != 5) throw CUsageError(option + ": expected I:POWER:GAIN:HEIGHT:DIRECTION");
  CAntennaEdit e;
  e.station = StationArg(option, fields[0]);
  e.details.power = fields[1];
  e.details.antenna = fields[2];
  e.details.height = fields[3];
  e.details.direction = fields[4];
  return e;
}

// --notes and --report-kind need --html-report; the KML name and description need --kml; --antenna
// has no `needs` here and is checked in RunCli instead.
void AddExportOptions(CLI::App* app, CExportOptions& o) {
  app->add_option("--graph-bmp", o.graphBmp, "Save the graph as a bitmap (BMP)")->type_name("FILE");
  auto* kml = app->add_option("--kml", o.kml, "Export a KML ground overlay (GPS surveys); its picture goes beside it")
                  ->type_name("FILE");
  app->add_option("--kml-name", o.kmlName, "The overlay's name (default: the KML file's name)")
      ->type_name("TEXT")
      ->needs(kml);
  app->add_option("--kml-description", o.kmlDescription, "The overlay's description")
      ->type_name("TEXT")
      ->needs(kml);
  auto* report =
      app->add_option("--html-report", o.htmlReport, "Write the HTML report and its pictures folder")->type_name("FILE");
  app->add_option("--report-kind", o.reportKind, "survey or cw (default: by the data kind)")
      ->check(CLI::IsMember({"survey", "cw"}))
      ->needs(report);
  app->add_option("--notes", o.notes, "Notes of the listed data files, one per --notes in file order")
      ->type_name("TEXT")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->needs(report);
  app->add_option("--antenna", o.antennaTexts, "A station's antenna details: I:POWER:GAIN:HEIGHT:DIRECTION")
      ->type_name("SPEC")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// Cleared first, so running the check again does not duplicate the antenna edits.
void CheckExportOptions(CExportOptions& o) {
  o.antennas.clear();
  for (const std::string& text : o.antennaTexts) o.antennas.push_back(ParseAntenna(text));
}

// The folder of the running program (its data files lie relative to it).
std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// Painting needs a GUI application object; the batch program makes one only when it paints.
void EnsurePaintingApplication() { EnsureHeadlessGui(); }

// The graph as the window would show it at 1200 x 800, for the exports that start from
// the last painted picture.
QImage PaintSnapshot(CTesselDoc& doc) {
  // A default-constructed view state stands in for the window's view.
  CGraphViewState view;
  return PaintGraphImage(doc, view, 1200, 800);
}


// The list of model names is built once and serves both the help text and the IsMember check, so
// the two cannot disagree.
void AddCalibrationOptions(CLI::App* app, CCalibrationOptions& o) {
  std::vector<std::string> names;
  for (PropagationModel m : PropagationModels()) names.push_back(PropagationModelName(m));
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  auto* calibrate =
      app->add_option("--calibrate", o.model, "Calibrate a propagation model to the stations: " + list)
          ->type_name("MODEL")
          ->check(CLI::IsMember(names));
  // This --rx-height belongs to analyse and open and needs --calibrate; simulate registers its
  // own.
  app->add_option("--rx-height", o.rxHeight, "Mobile antenna height in metres (default 1.5)")
      ->type_name("M")
      ->needs(calibrate);
  app->add_option("--calibration-distance", o.distance,
                  "Distances the fit keeps, in km (default 0.1,20; free space 0.001,100)")
      ->type_name("MIN,MAX")
      ->needs(calibrate);
  app->add_option("--calibration-floor", o.floor,
                  "Receiver floor and margin in dB: points at or below FLOOR+MARGIN are dropped (default -120,4)")
      ->type_name("FLOOR[,MARGIN]")
      ->needs(calibrate);
  app->add_option("--calibration-bin-points", o.binPoints,
                  "Fewest points a tenth-of-a-decade distance bin needs to be kept (default 5)")
      ->type_name("N")
      ->needs(calibrate);
  app->add_option("--calibration-stations", o.stations, "Stations to calibrate: all or I,J,... (default: the selected)")
      ->type_name("LIST")
      ->needs(calibrate);
  app->add_option("--calibration", o.json, "Write the calibration results as JSON")->type_name("FILE.json")->needs(calibrate);
  app->add_option("--calibration-csv", o.csv, "Write every averaged point's path loss and residuals as CSV")
      ->type_name("FILE.csv")
      ->needs(calibrate);
  app->add_option("--calibration-report", o.report, "Write the calibration as an HTML page with its plots")
      ->type_name("FILE.html")
      ->needs(calibrate);
}


// Without --image, the size and view options are refused. With it, the path, size and view flags
// go into `o.graph` for painting.
void CheckImageOptions(COutputOptions& o) {
  if (o.image.empty()) {
    if (!o.imageSize.empty() || !o.views.empty()) throw CUsageError("--image-size and --view need --image FILE");
    return;
  }
  if (!IsImageFileName(o.image)) throw CUsageError("--image: \"" + o.image + "\" must end in .png or .bmp");
  o.graph.path = o.image;
  if (!o.imageSize.empty() && !ParseImageSize(o.imageSize, o.graph.width, o.graph.height))
    throw CUsageError("--image-size: expected WxH in whole pixels (each 1 .. 16384, at most 64 M pixels), not \"" +
                      o.imageSize + "\"");
  for (const std::string& list : o.views) {
    std::string bad;
    if (!ParseViewFlags(list, o.graph.views, bad)) {
      std::string known;
      for (const std::string& name : ViewFlagNames()) known += (known.empty() ? "" : ", ") + name;
      // The message lists every known flag name, joined by commas.
      throw CUsageError("--view: unknown flag \"" + bad + "\" (flags: " + known + "; no-FLAG turns one off)");
    }
  }
}


// --csv-delimiter: one character, or its name.
char ParseCsvDelimiter(const std::string& text) {
  if (text == "," || text == "comma") return ',';
  if (text == ";" || text == "semicolon") return ';';
  // Accepts a real tab character and also the two characters backslash and t, as typed in a shell.
  if (text == "\\t" || text == "\t" || text == "tab") return '\t';
  if (text == "|" || text == "pipe") return '|';
  throw CUsageError("--csv-delimiter: expected , ; tab or |, not \"" + text + "\"");
}

char ParseCsvDecimal(const std::string& text) {
  if (text == "." || text == "point") return '.';
  if (text == "," || text == "comma") return ',';
  throw CUsageError("--csv-decimal: expected . or , (point or comma), not \"" + text + "\"");
}

// One value gives square cells: "5" gives (5,5), "5,2" gives (5,2). The !(> 0) test also refuses
// NaN.
std::pair<double, double> ParseCellSize(const std::string& text) {
  auto parts = Split(text, ',');
  if (parts.empty() || parts.size() > 2) throw CUsageError("--cell-size: expected X[,Y]");
  const double x = NumberArg("--cell-size", parts[0]);
  const double y = parts.size() == 2 ? NumberArg("--cell-size", parts[1]) : x;
  if (!(x > 0) || !(y > 0)) throw CUsageError("--cell-size: cell sizes must be above 0");
  return {x, y};
}

// Both ends must be whole dBm values within the power control's range, with LOW strictly below
// HIGH. For example, "-120,-30" passes, while "-50,-50" is refused.
std::pair<int, int> ParsePowerRange(const std::string& text) {
  auto parts = Split(text, ',');
  int low = 0, high = 0;
  if (parts.size() != 2 || !ParseInt(parts[0], low) || !ParseInt(parts[1], high))
    throw CUsageError("--power-range: expected LOW,HIGH in whole dBm");
  if (low < kPowerControlLow || high > kPowerControlHigh || low >= high)
    throw CUsageError("--power-range: LOW and HIGH must lie within -120 .. -30 with LOW below HIGH");
  return {low, high};
}

// Does nothing without --calibrate. Otherwise only the options that were given override the
// defaults already in `o.settings`, and the height check runs even on the default height.
void CheckCalibrationOptions(CCalibrationOptions& o) {
  if (o.model.empty()) return;
  CCalibrationSettings& c = o.settings;
  ParsePropagationModel(o.model, c.model);
  if (!o.rxHeight.empty()) c.mobileHeightM = NumberArg("--rx-height", o.rxHeight);
  if (!(c.mobileHeightM > 0)) throw CUsageError("--rx-height: give a height above 0 m");
  if (!o.distance.empty()) {
    const auto parts = Split(o.distance, ',');
    // MIN and MAX are not compared here.
    if (parts.size() != 2) throw CUsageError("--calibration-distance: expected MIN,MAX in km");
    c.minDistanceKm = NumberArg("--calibration-distance", parts[0]);
    c.maxDistanceKm = NumberArg("--calibration-distance", parts[1]);
  }
  if (!o.floor.empty()) {
    const auto parts = Split(o.floor, ',');
    if (parts.empty() || parts.size() > 2) throw CUsageError("--calibration-floor: expected FLOOR[,MARGIN] in dBm and dB");
    c.floorDbm = NumberArg("--calibration-floor", parts[0]);
    if (parts.size() == 2) c.floorMarginDb = NumberArg("--calibration-floor", parts[1]);
  }
  // 0 is accepted, meaning no bin needs any points.
  if (o.binPoints < 0) throw CUsageError("--calibration-bin-points: give 0 or more points");
  c.minPointsPerBin = o.binPoints;
  // Validation only: the list stays as text in `o.stations`.
  if (!o.stations.empty() && o.stations != "all") StationListArg("--calibration-stations", o.stations);
}


// The GIS outputs: the combined grids as a GeoTIFF, the results as a GeoPackage.
void AddGisOutputOptions(CLI::App* app, COutputOptions& o) {
  app->add_option("--geotiff", o.geotiff,
                  "Write the combined coverage (best level, SNR, covering stations) as a GeoTIFF")
      ->type_name("FILE");
  app->add_option("--geotiff-stations", o.geotiffStations,
                  "GeoTIFF bands of single stations: all (the selected ones with a grid) or I,J,...")
      ->type_name("LIST");
  app->add_option("--gpkg", o.gpkg,
                  "Write stations, averaged readings, walk path, contours and level areas as a GeoPackage")
      ->type_name("FILE");
}

// Registers every output option that analyse and open share, including the export, GIS and
// calibration groups; their Check* functions run in RunCli after parsing.
void AddOutputOptions(CLI::App* app, COutputOptions& o) {
  app->add_option("--workspace", o.workspace, "Save the project as a workspace (.vws)")->type_name("FILE");
  app->add_option("--variant", o.variant,
                  "Workspace variant: C (\"VWS1\") or G (\"VWS \"); default: the one Save As chooses")
      ->check(CLI::IsMember({"C", "G"}));
  app->add_option("--table", o.table, "Export the measurement table as delimited text")->type_name("FILE");
  app->add_option("--delimiter", o.delimiter, "Table delimiter (default tab)")
      ->check(CLI::IsMember({"tab", "comma", "semicolon", "space"}));
  auto* quotes = app->add_flag("--quotes", o.quotes, "Enclose the table's text fields in quotes (the default)");
  // --quotes and --no-quotes exclude each other; giving neither leaves the table's default
  // behaviour in place.
  app->add_flag("--no-quotes", o.noQuotes, "Write the table's text fields without quotes")->excludes(quotes);
  app->add_flag("--no-headings", o.noHeadings, "Leave out the table's column headings");
  app->add_option("--coverage-csv", o.coverageCsv, "Write the combined coverage grid as CSV")->type_name("FILE");
  app->add_option("--summary", o.summary, "Write the JSON summary (- for standard output)")->type_name("FILE");
  app->add_flag("--report", o.report, "Print where the outputs went and a text summary of the stations");
  app->add_option("--plots", o.plots, "Write each modelled station's path-loss plot and route profile (PNG)")
      ->type_name("DIR");
  AddExportOptions(app, o.exports);
  app->add_option("--image", o.image, "Paint the graph into a picture (.png or .bmp)")->type_name("FILE");
  app->add_option("--image-size", o.imageSize, "Size of the picture (default 1200x800)")->type_name("WxH");
  app->add_option("--view", o.views, "View flags set before the picture is painted (no-FLAG turns one off)")
      ->type_name("FLAG,...")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  AddGisOutputOptions(app, o);
  AddCalibrationOptions(app, o.calibration);
}


}  // namespace cli
