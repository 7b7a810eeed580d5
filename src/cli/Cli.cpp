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

namespace {

constexpr const char* kProgram = "veltrano-cli";
constexpr int kPowerControlLow = -120;  // bounds of the power range control
constexpr int kPowerControlHigh = -30;

// A bad argument found after parsing (its text names the option).
class CUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Parsing of option values ----------------------------------------------------------

bool ParseInt(const std::string& text, int& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseDouble(const std::string& text, double& value) {
  // No blanks around an option's number: the shell has already split the words.
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  const std::optional<double> number = ParseNumber(text);
  if (number) value = *number;
  return number.has_value();
}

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

std::vector<int> StationListArg(const std::string& option, const std::string& text) {
  std::vector<int> list;
  for (const std::string& part : Split(text, ',')) list.push_back(StationArg(option, part));
  return list;
}

struct CSplitEdit {
  int station = 0;
  double yMax = 0, yMin = 0, xMin = 0, xMax = 0;
  std::string name;
};
struct CMergeEdit {
  std::vector<int> stations;
  std::string name;
};
struct CPositionEdit {
  int station = 0;
  std::string y, x;
};
// One clustering-stage edit of the command line.
struct CEdit {
  enum class Kind { Split, Merge, Position } kind = Kind::Split;
  CSplitEdit split;
  CMergeEdit merge;
  CPositionEdit position;
};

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

CPositionEdit ParsePosition(const std::string& text) {
  const std::string option = "--position " + text;
  auto fields = SplitFields(text, 2);
  if (fields.size() != 2) throw CUsageError(option + ": expected I:Y,X");
  auto yx = Split(fields[1], ',');
  if (yx.size() != 2) throw CUsageError(option + ": expected I:Y,X");
  CPositionEdit e;
  e.station = StationArg(option, fields[0]);
  NumberArg(option, yx[0]);
  NumberArg(option, yx[1]);
  e.y = yx[0];
  e.x = yx[1];
  return e;
}

CReliabilityQuery ParseQuery(const std::string& text, bool fromRadius) {
  const std::string option = std::string(fromRadius ? "--reliability " : "--radius-for ") + text;
  auto fields = SplitFields(text, 3);
  if (fields.size() != 3 || fields[2].find(':') != std::string::npos)
    throw CUsageError(option + (fromRadius ? ": expected I:THRESHOLD:RADIUS" : ": expected I:THRESHOLD:RELIABILITY"));
  CReliabilityQuery q;
  q.fromRadius = fromRadius;
  q.station = fields[0] == "all" ? -1 : StationArg(option, fields[0]);
  NumberArg(option, fields[1]);
  NumberArg(option, fields[2]);
  q.threshold = fields[1];
  (fromRadius ? q.radius : q.reliability) = fields[2];
  return q;
}

// ---- Options -------------------------------------------------------------------------------

// ---- Export options: the graph bitmap, the KML overlay and the HTML report --------------

struct CAntennaEdit {
  int station = 0;
  CApFile details;  // power, gain, height, direction
};

struct CExportOptions {
  std::string graphBmp;
  std::string kml;
  std::string kmlName;
  std::string kmlDescription;
  std::string htmlReport;
  std::string reportKind;          // "survey", "cw" or empty: by the project's data kind
  std::vector<std::string> notes;  // the listed data files' notes, in order
  std::vector<std::string> antennaTexts;
  std::vector<CAntennaEdit> antennas;
};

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
  CGraphViewState view;
  return PaintGraphImage(doc, view, 1200, 800);
}

// --calibrate and its settings and outputs.
struct CCalibrationOptions {
  std::string model;
  std::string rxHeight;
  std::string distance;
  std::string floor;
  int binPoints = 5;
  std::string stations;
  std::string json;
  std::string csv;
  std::string report;
  CCalibrationSettings settings;  // filled from the above
};

void AddCalibrationOptions(CLI::App* app, CCalibrationOptions& o) {
  std::vector<std::string> names;
  for (PropagationModel m : PropagationModels()) names.push_back(PropagationModelName(m));
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  auto* calibrate =
      app->add_option("--calibrate", o.model, "Calibrate a propagation model to the stations: " + list)
          ->type_name("MODEL")
          ->check(CLI::IsMember(names));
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

struct COutputOptions {
  std::string workspace;
  std::string variant;
  std::string table;
  std::string delimiter = "tab";
  bool quotes = false;  // the default anyway
  bool noQuotes = false;
  bool noHeadings = false;
  std::string coverageCsv;
  std::string summary;
  bool report = false;
  std::string plots;
  CExportOptions exports;
  std::string image;
  std::string imageSize;
  std::vector<std::string> views;
  CGraphImageOptions graph;  // filled from the three above
  std::string geotiff;
  std::string geotiffStations;
  std::string gpkg;
  CCalibrationOptions calibration;
};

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
      throw CUsageError("--view: unknown flag \"" + bad + "\" (flags: " + known + "; no-FLAG turns one off)");
    }
  }
}

struct CAnalyseOptions {
  std::vector<std::string> logs;
  std::string map;
  std::vector<std::string> mapSet;
  bool noMerge = false;
  std::string unit;
  bool noCoverage = false;
  std::vector<CEdit> edits;
  std::string select = "all";
  std::optional<std::pair<double, double>> cellSize;  // x, y in display units
  std::optional<std::pair<int, int>> powerRange;       // low, high in dBm
  std::vector<CReliabilityQuery> queries;
  CCsvOptions csv;
};

// --csv-delimiter: one character, or its name.
char ParseCsvDelimiter(const std::string& text) {
  if (text == "," || text == "comma") return ',';
  if (text == ";" || text == "semicolon") return ';';
  if (text == "\\t" || text == "\t" || text == "tab") return '\t';
  if (text == "|" || text == "pipe") return '|';
  throw CUsageError("--csv-delimiter: expected , ; tab or |, not \"" + text + "\"");
}

char ParseCsvDecimal(const std::string& text) {
  if (text == "." || text == "point") return '.';
  if (text == "," || text == "comma") return ',';
  throw CUsageError("--csv-decimal: expected . or , (point or comma), not \"" + text + "\"");
}

std::pair<double, double> ParseCellSize(const std::string& text) {
  auto parts = Split(text, ',');
  if (parts.empty() || parts.size() > 2) throw CUsageError("--cell-size: expected X[,Y]");
  const double x = NumberArg("--cell-size", parts[0]);
  const double y = parts.size() == 2 ? NumberArg("--cell-size", parts[1]) : x;
  if (!(x > 0) || !(y > 0)) throw CUsageError("--cell-size: cell sizes must be above 0");
  return {x, y};
}

std::pair<int, int> ParsePowerRange(const std::string& text) {
  auto parts = Split(text, ',');
  int low = 0, high = 0;
  if (parts.size() != 2 || !ParseInt(parts[0], low) || !ParseInt(parts[1], high))
    throw CUsageError("--power-range: expected LOW,HIGH in whole dBm");
  if (low < kPowerControlLow || high > kPowerControlHigh || low >= high)
    throw CUsageError("--power-range: LOW and HIGH must lie within -120 .. -30 with LOW below HIGH");
  return {low, high};
}

void CheckCalibrationOptions(CCalibrationOptions& o) {
  if (o.model.empty()) return;
  CCalibrationSettings& c = o.settings;
  ParsePropagationModel(o.model, c.model);
  if (!o.rxHeight.empty()) c.mobileHeightM = NumberArg("--rx-height", o.rxHeight);
  if (!(c.mobileHeightM > 0)) throw CUsageError("--rx-height: give a height above 0 m");
  if (!o.distance.empty()) {
    const auto parts = Split(o.distance, ',');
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
  if (o.binPoints < 0) throw CUsageError("--calibration-bin-points: give 0 or more points");
  c.minPointsPerBin = o.binPoints;
  if (!o.stations.empty() && o.stations != "all") StationListArg("--calibration-stations", o.stations);
}

struct CCommonOptions {
  bool assumeYes = false;
  bool assumeNo = false;
  bool quiet = false;
};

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

void AddOutputOptions(CLI::App* app, COutputOptions& o) {
  app->add_option("--workspace", o.workspace, "Save the project as a workspace (.vws)")->type_name("FILE");
  app->add_option("--variant", o.variant,
                  "Workspace variant: C (\"VWS1\") or G (\"VWS \"); default: the one Save As chooses")
      ->check(CLI::IsMember({"C", "G"}));
  app->add_option("--table", o.table, "Export the measurement table as delimited text")->type_name("FILE");
  app->add_option("--delimiter", o.delimiter, "Table delimiter (default tab)")
      ->check(CLI::IsMember({"tab", "comma", "semicolon", "space"}));
  auto* quotes = app->add_flag("--quotes", o.quotes, "Enclose the table's text fields in quotes (the default)");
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

// ---- One batch run -------------------------------------------------------------------------

class CBatchRun {
 public:
  CBatchRun(std::ostream& out, std::ostream& err, const CCommonOptions& common, bool errIsTerminal)
      : out_(out),
        ui_(err,
            common.assumeYes  ? AnswerPolicy::AssumeYes
            : common.assumeNo ? AnswerPolicy::AssumeNo
                              : AnswerPolicy::Defaults,
            !common.quiet && errIsTerminal),
        doc_(ui_) {
    doc_.OnNewDocument();  // the start-up request: an empty project
    doc_.keepProjectOnFailedNew = false;
    ui_.repairCopyPath = [this] {
      const std::filesystem::path log(doc_.currentFilePath);
      if (log.empty()) return std::string();
      return (log.parent_path() / (log.stem().string() + "-realsize.KLF")).string();
    };
  }

  int Analyse(const CAnalyseOptions& o, const COutputOptions& outputs);
  int Open(const std::string& path, const COutputOptions& outputs);

 private:
  int Refuse(int status, const std::string& text) {
    ui_.Report(kProgram, text);
    return status;
  }
  int LoadMaps(const CAnalyseOptions& o);
  int LoadLogs(const CAnalyseOptions& o);
  int ApplyEdit(const CEdit& edit);
  int Select(const std::string& select);
  void CheckStation(const std::string& option, int station) const;
  void Query(CReliabilityQuery& q);
  int MakeOutputFolders(std::initializer_list<const std::string*> paths);
  int CheckOutputs(const COutputOptions& o);
  CGeoTiffOptions GeoTiffOptionsFor(const COutputOptions& o) const;
  int WriteOutputs(const COutputOptions& o);
  int WriteExports(const CExportOptions& e, std::vector<std::pair<std::string, std::string>>& written);
  int WritePlots(const std::string& folder, std::vector<std::pair<std::string, std::string>>& written);
  int Calibrate(const COutputOptions& o);
  int WriteCalibration(const CCalibrationOptions& o, std::vector<std::pair<std::string, std::string>>& written);
  int WriteGisOutputs(const COutputOptions& o, std::vector<std::pair<std::string, std::string>>& written);
  void PrintReport(const std::vector<std::pair<std::string, std::string>>& written);

  std::ostream& out_;
  CTerminalUi ui_;
  CTesselDoc doc_;
  std::vector<std::optional<int>> records_;
  std::vector<CReliabilityQuery> queries_;
  std::optional<CCalibrationResult> calibration_;
};

void CBatchRun::CheckStation(const std::string& option, int station) const {
  if (station < 0 || size_t(station) >= doc_.baseStations.size())
    throw CUsageError(option + ": station " + std::to_string(station) + " does not exist (the project has " +
                      std::to_string(doc_.baseStations.size()) + " stations, 0 to " +
                      std::to_string(int(doc_.baseStations.size()) - 1) + ")");
}

int CBatchRun::LoadMaps(const CAnalyseOptions& o) {
  if (!o.map.empty()) {
    ui_.openFiles = {o.map};
    doc_.OnLoadMap();
    ui_.openFiles.clear();
    if (!doc_.mapLoaded) return Refuse(kExitInputRefused, "The map \"" + o.map + "\" was not loaded.");
  }
  if (!o.mapSet.empty()) {
    ui_.mapSetFiles = o.mapSet;
    doc_.LoadMapSet();
    bool all = doc_.isMapSet && doc_.mapLoaded && doc_.mapSetFiles.size() == o.mapSet.size();
    for (size_t i = 0; all && i < doc_.mapSetFiles.size(); ++i) all = doc_.mapSet.imageByteCounts[i] > 0;
    if (!all) return Refuse(kExitInputRefused, "The map set was not loaded in full.");
  }
  if (o.unit == "feet") SetMetresPerUnit(doc_, 0.3048);
  if (o.unit == "metres" || o.unit == "meters") SetMetresPerUnit(doc_, 1.0);
  return kExitOk;
}

int CBatchRun::LoadLogs(const CAnalyseOptions& o) {
  ui_.dataLogs = o.logs;
  ui_.mergeData = !o.noMerge;
  ui_.csvOptions = o.csv;
  const size_t workersBefore = ui_.workerResults.size();
  const bool started = doc_.OnNewDocument();
  const bool loadRan = ui_.workerResults.size() > workersBefore;
  std::vector<std::string> refused;
  for (const CDataFile& f : doc_.dataFiles)
    if (!f.isUsed) refused.push_back(f.filePath);
  // A delimited text log the picker would not take (it could not be read) is refused too.
  for (const std::string& log : o.logs) {
    if (!IsDelimitedTextPath(log)) continue;
    bool listed = false;
    for (const CDataFile& f : doc_.dataFiles) listed = listed || f.filePath == log;
    if (!listed && std::find(refused.begin(), refused.end(), log) == refused.end()) refused.push_back(log);
  }
  if (!refused.empty() || (loadRan && ui_.workerResults.back() != 0)) {
    std::string list;
    for (const auto& path : refused) list += "\n  " + path;
    return Refuse(kExitInputRefused, "A survey log was refused:" + list);
  }
  if (!started || !loadRan) {
    if (doc_.dataKind == kDataCsd && !doc_.mapLoaded)
      return Refuse(kExitRunRefused, "The survey logs were not loaded: CSD logs are placed on a map; give it with --map.");
    return Refuse(kExitRunRefused, "The survey logs were not loaded.");
  }
  // Records each file's read produced, in reading order.
  size_t next = 0;
  records_.assign(doc_.dataFiles.size(), std::nullopt);
  for (size_t i = 0; i < doc_.dataFiles.size(); ++i)
    if (doc_.dataFiles[i].isUsed && next < doc_.readingsPerFile.size()) records_[i] = doc_.readingsPerFile[next++];
  if (doc_.baseStations.empty()) return Refuse(kExitRunRefused, "No base station was found in the survey logs.");
  return kExitOk;
}

int CBatchRun::ApplyEdit(const CEdit& edit) {
  if (edit.kind == CEdit::Kind::Split) {
    const CSplitEdit* e = &edit.split;
    CheckStation("--split", e->station);
    const size_t before = doc_.baseStations.size();
    ui_.names = {e->name};
    const bool done = doc_.SplitStationByRectangle(e->station, e->yMax, e->yMin, e->xMin, e->xMax);
    ui_.names.clear();
    if (!done || doc_.baseStations.size() == before)
      return Refuse(kExitRunRefused, "--split: station " + std::to_string(e->station) +
                                         " has no readings on one side of the rectangle; nothing was split.");
    return kExitOk;
  }
  if (edit.kind == CEdit::Kind::Merge) {
    const CMergeEdit* e = &edit.merge;
    for (int s : e->stations) CheckStation("--merge", s);
    // Tick exactly these stations in the tree, then "Merge".
    doc_.SelectChannelInTree(-1, false);
    for (int s : e->stations) doc_.SelectChannelInTree(s, true);
    const size_t before = doc_.baseStations.size();
    ui_.names = {e->name};
    doc_.MergeStations();
    ui_.names.clear();
    for (auto& bs : doc_.baseStations) bs.isSelected = 0;
    if (doc_.baseStations.size() == before) return Refuse(kExitRunRefused, "--merge: the stations were not merged.");
    return kExitOk;
  }
  const CPositionEdit& e = edit.position;
  CheckStation("--position", e.station);
  // "Input" with the station shown in the clustering form: its own name and details.
  doc_.panel.selectedBsIndex = e.station;
  if (doc_.apFiles.size() != doc_.baseStations.size()) doc_.apFiles.resize(doc_.baseStations.size());
  const CAPInfo& bs = doc_.baseStations[size_t(e.station)];
  const CApFile& ap = doc_.apFiles[size_t(e.station)];
  const size_t messagesBefore = ui_.messages.size();
  doc_.StoreStationInput({bs.name, ap.power, ap.antenna, ap.height, ap.direction, e.y, e.x});
  if (ui_.messages.size() > messagesBefore || !doc_.baseStations[size_t(e.station)].isLocated) return Refuse(kExitRunRefused, "--position: the position of station " + std::to_string(e.station) +
                                                  " was refused.");
  return kExitOk;
}

int CBatchRun::Select(const std::string& select) {
  if (select == "all") {
    doc_.SelectChannelInTree(-1, true);
    return kExitOk;
  }
  const std::vector<int> list = StationListArg("--select", select);
  for (int s : list) CheckStation("--select", s);
  doc_.SelectChannelInTree(-1, false);
  for (int s : list) doc_.SelectChannelInTree(s, true);
  return kExitOk;
}

void CBatchRun::Query(CReliabilityQuery& q) {
  if (q.station >= 0) CheckStation(q.fromRadius ? "--reliability" : "--radius-for", q.station);
  // Single BS analysis of the station shown in the panel, or group analysis.
  doc_.bsAnalysisMode = q.station >= 0 ? 1 : 2;
  if (q.station >= 0) doc_.panel.selectedBsIndex = q.station;
  CReliabilityBoxes boxes;
  boxes.threshold = q.threshold;
  boxes.radius = q.radius;
  boxes.boundary = q.reliability;
  if (q.fromRadius)
    doc_.ReliabilityFromRadius(boxes);
  else
    doc_.RadiusFromReliability(boxes);
  q.boxes = boxes;
  if (q.station >= 0 && q.station < int(doc_.baseStations.size())) {
    const double r = doc_.baseStations[size_t(q.station)].cellRadius;
    const bool answered = q.fromRadius ? boxes.boundary != "N/A" : boxes.radius != "N/A";
    if (answered) q.radiusMetres = r;
  }
}

// With a picture to paint, the graph window has the picture's size from the start, so
// that every fit of the world window is made for it.
void SizeGraphForImage(CTesselDoc& doc, const COutputOptions& outputs) {
  if (outputs.image.empty()) return;
  doc.graph.clientWidth = outputs.graph.width;
  doc.graph.clientHeight = outputs.graph.height;
}

int CBatchRun::Analyse(const CAnalyseOptions& o, const COutputOptions& outputs) {
  SizeGraphForImage(doc_, outputs);
  if (int status = LoadMaps(o)) return status;
  if (int status = LoadLogs(o)) return status;
  // The clustering stage, in the order given.
  for (const CEdit& edit : o.edits)
    if (int status = ApplyEdit(edit)) return status;
  // "Done".
  doc_.FinishClustering();
  if (!doc_.resultsValid) return Refuse(kExitRunRefused, "The post-processing run was not started.");
  // The combined run's stations, cell size and power range.
  if (int status = Select(o.select)) return status;
  // The matrix resolution controls, then the power range control (both thumbs released).
  if (o.cellSize) {
    doc_.gridCellB = o.cellSize->first;
    doc_.gridCellA = o.cellSize->second;
  }
  if (o.powerRange) {
    doc_.PowerRangeReleased(o.powerRange->first, o.powerRange->second, 1);
    doc_.PowerRangeReleased(o.powerRange->first, o.powerRange->second, 2);
  }
  // "Plot Contour".
  if (!o.noCoverage) {
    doc_.PlotContour();
    if (!doc_.hasResults) return Refuse(kExitRunRefused, "The combined coverage was not computed.");
  }
  // "->" and "<-".
  queries_ = o.queries;
  for (auto& q : queries_) Query(q);
  return WriteOutputs(outputs);
}

int CBatchRun::Open(const std::string& path, const COutputOptions& outputs) {
  SizeGraphForImage(doc_, outputs);
  ui_.openFiles = {path};
  doc_.OpenWorkspace();
  ui_.openFiles.clear();
  if (doc_.workspacePath != path) return Refuse(kExitInputRefused, "The workspace \"" + path + "\" was not opened.");
  records_.assign(doc_.dataFiles.size(), std::nullopt);
  return WriteOutputs(outputs);
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
  return WriteWholeFile(path, text.data(), text.size(), &error);
}

// Makes the folders the named outputs go to; "-" (the standard output) and empty paths need none.
int CBatchRun::MakeOutputFolders(std::initializer_list<const std::string*> paths) {
  for (const std::string* path : paths) {
    if (path->empty() || *path == "-") continue;
    const std::string folder = std::filesystem::path(*path).parent_path().string();
    std::string error;
    if (!folder.empty() && !MakeFolders(folder, error)) return Refuse(kExitOutputFailed, error);
  }
  return kExitOk;
}

CGeoTiffOptions CBatchRun::GeoTiffOptionsFor(const COutputOptions& o) const {
  CGeoTiffOptions options;
  if (o.geotiffStations == "all") {
    options.stationBands = StationsWithGrids(doc_);
  } else if (!o.geotiffStations.empty()) {
    options.stationBands = StationListArg("--geotiff-stations", o.geotiffStations);
    for (int s : options.stationBands) CheckStation("--geotiff-stations", s);
  }
  return options;
}

// Every requested output is checked against the project before any is written, so that a
// refusal leaves no other output behind.
int CBatchRun::CheckOutputs(const COutputOptions& o) {
  const CExportOptions& e = o.exports;
  for (const CAntennaEdit& a : e.antennas) CheckStation("--antenna", a.station);
  if (!o.geotiff.empty()) {
    if (const std::string problem = GeoTiffProblem(doc_, GeoTiffOptionsFor(o)); !problem.empty())
      return Refuse(kExitOutputFailed, "The GeoTIFF \"" + o.geotiff + "\" was not written: " + problem +
                                           " Nothing was written.");
  }
  if (!o.gpkg.empty()) {
    if (const std::string problem = GeoPackageProblem(doc_); !problem.empty())
      return Refuse(kExitOutputFailed, "The GeoPackage \"" + o.gpkg + "\" was not written: " + problem +
                                           " Nothing was written.");
  }
  if (!e.kml.empty()) {
    if (doc_.dataKind != kDataGps)
      return Refuse(kExitRunRefused, "--kml: a KML overlay needs a GPS survey. Nothing was written.");
    CSilentFeedback silent;
    if (!KmlBox(doc_, CVisibleWindow{}, silent))
      return Refuse(kExitRunRefused,
                    "--kml: the positions are on a map without a latitude/longitude frame. Nothing was written.");
  }
  if (!e.htmlReport.empty()) {
    if (!doc_.resultsValid)
      return Refuse(kExitRunRefused,
                    "--html-report: the report needs processed results (\"Done\"). Nothing was written.");
    std::optional<bool> cw;
    if (!e.reportKind.empty()) cw = e.reportKind == "cw";
    if (const std::string problem = ReportKindProblem(doc_, cw); !problem.empty())
      return Refuse(kExitRunRefused, "--report-kind: " + problem + " Nothing was written.");
  }
  return kExitOk;
}

int CBatchRun::WriteOutputs(const COutputOptions& o) {
  if (int status = CheckOutputs(o)) return status;
  if (int status = Calibrate(o)) return status;
  // Folders the outputs go to are made first, so that no output is written when one
  // of them cannot be.
  const CCalibrationOptions& c = o.calibration;
  if (int status = MakeOutputFolders({&o.workspace, &o.table, &o.coverageCsv, &o.summary, &o.image, &o.geotiff, &o.gpkg,
                                      &c.json, &c.csv, &c.report}))
    return status;
  // The summary describes the project as analysed, before any save changes it.
  json summary;
  if (!o.summary.empty()) summary = BuildSummary(doc_, records_, queries_, ui_.messages);
  std::vector<std::pair<std::string, std::string>> written;

  if (!o.workspace.empty()) {
    bool saved = false;
    if (o.variant.empty()) {
      ui_.saveFiles = {o.workspace};
      saved = doc_.SaveWorkspaceAs();
      ui_.saveFiles.clear();
    } else {
      doc_.workspacePath = WorkspaceSavePath(o.workspace);
      doc_.savedOnce = 1;
      saved = doc_.WriteWorkspace(o.variant == "G");
    }
    if (!saved) return Refuse(kExitOutputFailed, "The workspace \"" + o.workspace + "\" was not written.");
    written.push_back({"Workspace", doc_.workspacePath});
  }
  if (!o.table.empty()) {
    CTableSaveOptions options;
    options.includeHeadings = !o.noHeadings;
    options.quoteStrings = !o.noQuotes;
    if (o.delimiter == "comma") options.delimiterChoice = 1;
    if (o.delimiter == "space") options.delimiterChoice = 2;
    if (o.delimiter == "semicolon") {
      options.delimiterChoice = 3;
      options.otherText = ";";
    }
    if (!WriteTableFile(doc_, options, o.table))
      return Refuse(kExitOutputFailed, "The table \"" + o.table + "\" was not written.");
    written.push_back({"Table", o.table});
  }
  if (!o.coverageCsv.empty()) {
    std::string error;
    if (!WriteTextFile(o.coverageCsv, CoverageCsv(doc_), error))
      return Refuse(kExitOutputFailed, "The coverage grid \"" + o.coverageCsv + "\" was not written: " + error);
    written.push_back({"Coverage CSV", o.coverageCsv});
  }
  if (int status = WriteGisOutputs(o, written); status != kExitOk) return status;
  if (!o.summary.empty()) {
    const std::string text = summary.dump(2) + "\n";
    if (o.summary == "-") {
      out_ << text << std::flush;
    } else {
      std::string error;
      if (!WriteTextFile(o.summary, text, error))
        return Refuse(kExitOutputFailed, "The summary \"" + o.summary + "\" was not written: " + error);
      written.push_back({"Summary", o.summary});
    }
  }
  if (int status = WriteExports(o.exports, written)) return status;
  if (int status = WritePlots(o.plots, written)) return status;
  if (int status = WriteCalibration(o.calibration, written)) return status;
  // Last, so that its view flags change neither the workspace nor the summary.
  if (!o.image.empty()) {
    std::string error;
    std::string note;
    if (!WriteGraphImage(doc_, o.graph, error, &note))
      return Refuse(kExitOutputFailed, "The picture \"" + o.image + "\" was not written: " + error);
    if (!note.empty()) ui_.Report(kProgram, note);
    written.push_back({"Image", o.image});
  }
  if (o.report) PrintReport(written);
  // The calibration's table goes with the report, or alone when nothing else shows it.
  const bool calibrationShown = !c.json.empty() || !c.csv.empty() || !c.report.empty();
  if (calibration_ && (o.report || (!calibrationShown && o.summary != "-")))
    out_ << (o.report ? "\n" : "") << CalibrationText(*calibration_);
  return kExitOk;
}

// The calibration is worked out before any output is written: a refusal leaves nothing.
// The --antenna details are what the antenna dialog would hold, so they are stored first.
int CBatchRun::Calibrate(const COutputOptions& o) {
  const CCalibrationOptions& c = o.calibration;
  calibration_.reset();
  if (c.model.empty()) return kExitOk;
  if (doc_.apFiles.size() < doc_.baseStations.size()) doc_.apFiles.resize(doc_.baseStations.size());
  for (const CAntennaEdit& a : o.exports.antennas) {
    CheckStation("--antenna", a.station);
    CApFile& ap = doc_.apFiles[size_t(a.station)];
    ap.power = a.details.power;
    ap.antenna = a.details.antenna;
    ap.height = a.details.height;
    ap.direction = a.details.direction;
  }
  std::vector<int> stations;
  if (c.stations.empty()) {
    for (size_t s = 0; s < doc_.baseStations.size(); ++s)
      if (doc_.baseStations[s].isSelected) stations.push_back(int(s));
  } else if (c.stations == "all") {
    for (size_t s = 0; s < doc_.baseStations.size(); ++s) stations.push_back(int(s));
  } else {
    stations = StationListArg("--calibration-stations", c.stations);
    for (int s : stations) CheckStation("--calibration-stations", s);
  }
  CCalibrationResult result = CalibrateModel(doc_, stations, c.settings);
  if (!result.ok) return Refuse(kExitRunRefused, "--calibrate: " + result.error + " Nothing was written.");
  calibration_ = std::move(result);
  return kExitOk;
}

int CBatchRun::WriteCalibration(const CCalibrationOptions& c,
                                std::vector<std::pair<std::string, std::string>>& written) {
  if (!calibration_) return kExitOk;
  std::string error;
  if (!c.json.empty()) {
    if (!WriteTextFile(c.json, CalibrationJson(doc_, *calibration_).dump(2) + "\n", error))
      return Refuse(kExitOutputFailed, "The calibration \"" + c.json + "\" was not written: " + error);
    written.push_back({"Calibration", c.json});
  }
  if (!c.csv.empty()) {
    if (!WriteTextFile(c.csv, CalibrationResidualsCsv(doc_, *calibration_), error))
      return Refuse(kExitOutputFailed, "The residuals \"" + c.csv + "\" were not written: " + error);
    written.push_back({"Residuals CSV", c.csv});
  }
  if (!c.report.empty()) {
    EnsurePaintingApplication();
    if (!WriteCalibrationReport(doc_, *calibration_, c.report, error))
      return Refuse(kExitOutputFailed, "The calibration report \"" + c.report + "\" was not written: " + error);
    written.push_back({"Calib. report", c.report});
  }
  return kExitOk;
}

int CBatchRun::WriteExports(const CExportOptions& e, std::vector<std::pair<std::string, std::string>>& written) {
  if (e.graphBmp.empty() && e.kml.empty() && e.htmlReport.empty()) return kExitOk;
  for (const CAntennaEdit& a : e.antennas) CheckStation("--antenna", a.station);
  if (int status = MakeOutputFolders({&e.graphBmp, &e.kml, &e.htmlReport})) return status;
  EnsurePaintingApplication();
  const QImage snapshot = PaintSnapshot(doc_);
  const std::string title = std::filesystem::path(doc_.workspacePath.empty() ? "survey" : doc_.workspacePath)
                                .filename()
                                .string();

  if (!e.graphBmp.empty()) {
    // "Save Graph Image..." from the graph window.
    const int32_t view = doc_.activeViewKind;
    doc_.activeViewKind = 0;
    ui_.saveFiles = {e.graphBmp};
    const bool saved = doc_.resultsValid && SaveGraphImage(doc_, snapshot);
    ui_.saveFiles.clear();
    doc_.activeViewKind = view;
    if (!saved)
      return Refuse(kExitOutputFailed, "The graph bitmap \"" + GraphImagePath(e.graphBmp) +
                                           "\" was not written (a bitmap is saved under the \".bmp\" extension; an "
                                           "existing file is replaced only when named so).");
    written.push_back({"Graph bitmap", GraphImagePath(e.graphBmp)});
  }
  if (!e.kml.empty()) {
    ui_.saveFiles = {e.kml, KmlPicturePath(e.kml)};
    ui_.kmlDescription = e.kmlDescription;
    const KmlResult result = ExportKml(doc_, snapshot, title, CVisibleWindow{}, std::time(nullptr), e.kmlName);
    ui_.saveFiles.clear();
    switch (result) {
      case KmlResult::Written: break;
      case KmlResult::NoGpsData: return Refuse(kExitRunRefused, "--kml: a KML overlay needs a GPS survey.");
      case KmlResult::NoMapFrame:
        return Refuse(kExitRunRefused, "--kml: the positions are on a map without a latitude/longitude frame.");
      default: return Refuse(kExitOutputFailed, "The KML file \"" + e.kml + "\" was not written.");
    }
    written.push_back({"KML", e.kml});
    written.push_back({"KML picture", KmlPicturePath(e.kml)});
  }
  if (!e.htmlReport.empty()) {
    if (!doc_.resultsValid)
      return Refuse(kExitRunRefused, "--html-report: the report needs processed results (\"Done\").");
    // The antenna dialog shows these details, and OK keeps them.
    if (doc_.apFiles.size() < doc_.baseStations.size()) doc_.apFiles.resize(doc_.baseStations.size());
    for (const CAntennaEdit& a : e.antennas) {
      CApFile& ap = doc_.apFiles[size_t(a.station)];
      ap.power = a.details.power;
      ap.antenna = a.details.antenna;
      ap.height = a.details.height;
      ap.direction = a.details.direction;
    }
    ui_.saveFiles = {e.htmlReport};
    ui_.fileNotes = e.notes;
    const size_t workersBefore = ui_.workerResults.size();
    std::optional<bool> cw;
    if (!e.reportKind.empty()) cw = e.reportKind == "cw";
    const bool started = CreateHtmlReport(doc_, title, ReportDataFolder(ProgramFolder()), std::time(nullptr), cw);
    ui_.saveFiles.clear();
    if (!started || ui_.workerResults.size() == workersBefore || ui_.workerResults.back() != 0)
      return Refuse(kExitOutputFailed, "The report \"" + e.htmlReport + "\" was not written.");
    const CReportPaths paths = ReportPaths(e.htmlReport);
    written.push_back({"HTML report", paths.reportPath});
    written.push_back({"Report folder", paths.folder});
  }
  return kExitOk;
}

int CBatchRun::WriteGisOutputs(const COutputOptions& o, std::vector<std::pair<std::string, std::string>>& written) {
  std::string error;
  if (!o.geotiff.empty()) {
    const CGeoTiffOptions options = GeoTiffOptionsFor(o);
    if (!WriteCoverageGeoTiff(doc_, o.geotiff, options, error))
      return Refuse(kExitOutputFailed, "The GeoTIFF \"" + o.geotiff + "\" was not written: " + error);
    written.push_back({"GeoTIFF", o.geotiff});
  }
  if (!o.gpkg.empty()) {
    if (!WriteResultsGeoPackage(doc_, o.gpkg, error))
      return Refuse(kExitOutputFailed, "The GeoPackage \"" + o.gpkg + "\" was not written: " + error);
    written.push_back({"GeoPackage", o.gpkg});
  }
  return kExitOk;
}

int CBatchRun::WritePlots(const std::string& folder, std::vector<std::pair<std::string, std::string>>& written) {
  if (folder.empty()) return kExitOk;
  EnsurePaintingApplication();
  std::vector<std::string> paths;
  std::string error;
  if (!WriteStationPlots(doc_, folder, paths, error)) return Refuse(kExitOutputFailed, error);
  for (const std::string& path : paths) written.push_back({"Plot", path});
  return kExitOk;
}

void CBatchRun::PrintReport(const std::vector<std::pair<std::string, std::string>>& written) {
  for (const auto& [what, path] : written) out_ << what << ":" << std::string(14 - what.size(), ' ') << path << "\n";
  if (!written.empty()) out_ << "\n";
  const size_t n = doc_.baseStations.size();
  size_t located = 0;
  for (size_t s = 0; s < n; ++s) located += StationHasPosition(doc_, s) ? 1 : 0;
  const bool planar = doc_.planarPositions != 0;
  out_ << n << " base station" << (n == 1 ? "" : "s") << ", " << located << " with a position";
  if (doc_.hasResults) out_ << "; combined coverage on a " << doc_.gridRows << " x " << doc_.gridCols << " grid";
  out_ << ".\n";
  if (const std::string hint = UnplacedStationsHint(doc_); !hint.empty())
    out_ << hint << " Give them with --position I:Y,X.\n";
  char header[256];
  std::snprintf(header, sizeof header, "%4s  %10s  %-20s %6s  %-28s %7s  %7s  %5s\n", "#", "Freq (MHz)", "Name",
                "Points", planar ? "Position (y, x in m)" : "Position (lat, lon)", "Slope", "Icpt@1m", "Sigma");
  out_ << header;
  constexpr size_t kShown = 16;
  for (size_t s = 0; s < n && s < kShown; ++s) {
    const CAPInfo& bs = doc_.baseStations[s];
    std::string position = "-";
    if (StationHasPosition(doc_, s))
      position = planar ? FormatNumber("%.1f", bs.position.y) + ", " + FormatNumber("%.1f", bs.position.x)
                        : FormatNumber("%.6f", bs.position.y) + ", " + FormatNumber("%.6f", bs.position.x);
    std::string model = "      -        -      -";  // no model
    if (StationHasModel(doc_, s)) {
      model = PrintfText("%7.1f  %7.1f  %5.1f", bs.pathLossSlopeDb, bs.pathLossInterceptDb, bs.shadowingSigmaDb);
    }
    out_ << PrintfText("%4zu  %10.4f  %-20.20s %6zu  %-28s %s\n", s, bs.frequencyMHz, bs.name.c_str(),
                       bs.points.size(), position.c_str(), model.c_str());
  }
  if (n > kShown) out_ << "   ... and " << n - kShown << " more (see the summary)\n";
}

// ---- simulate -----------------------------------------------------------------------------

json TruthJson(const CSimulatedSurvey& s) {
  json truth;
  truth["version"] = 1;
  truth["kind"] = SurveyKindName(s.kind);
  truth["scale"] = SurveyScaleName(s.scale);
  truth["seed"] = s.seed;
  truth["logs"] = s.logs;
  if (s.map.empty()) {
    truth["map"] = nullptr;
  } else {
    truth["map"] = {{"file", s.map},
                    {"format", s.mapFormat},
                    {"widthPx", s.mapWidthPx},
                    {"heightPx", s.mapHeightPx},
                    {"metresPerPixel", s.metresPerPixel}};
  }
  truth["model"] = {{"levelDbm", "interceptDb + slopeDb * log10(distance in metres) + shadowing + fading"},
                    {"shadowingSigmaDb", s.shadowingSigmaDb},
                    {"shadowingDecorrelationM", s.shadowingDecorrelationM},
                    {"fadingSigmaDb", s.fadingSigmaDb}};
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
    j["latitude"] = t.geographic ? json(t.latitude) : json(nullptr);
    j["longitude"] = t.geographic ? json(t.longitude) : json(nullptr);
    j["y"] = t.hasLocal ? json(t.y) : json(nullptr);
    j["x"] = t.hasLocal ? json(t.x) : json(nullptr);
    j["slopeDb"] = t.slopeDb;
    j["interceptDb"] = t.interceptDb;
    j["pathLossExponent"] = -t.slopeDb / 10;
    j["eirpDbm"] = t.eirpDbm;
    j["receiver"] = t.receiver;
    j["channel"] = t.channel;
    if (t.standardModel) {
      j["powerDbm"] = t.powerDbm;
      j["gainDbi"] = t.gainDbi;
      j["antennaHeightM"] = t.antennaHeightM;
      json constants = json::object();
      for (int k = 0; k < kModelConstantCount; ++k) constants[ModelConstantName(k)] = t.constants[size_t(k)];
      j["constants"] = constants;
    }
    transmitters.push_back(j);
  }
  truth["transmitters"] = transmitters;
  return truth;
}

int Simulate(const std::string& kindText, const std::string& folder, uint64_t seed, const std::string& scaleText,
             const CSimulationModel& model, std::ostream& out, std::ostream& err) {
  SurveyKind kind;
  SurveyScale scale;
  if (!ParseSurveyKind(kindText, kind) || !ParseSurveyScale(scaleText, scale)) return kExitUsage;
  std::error_code ec;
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
  if (!WriteTextFile(truthPath, TruthJson(survey).dump(2) + "\n", error)) {
    err << kProgram << ": could not write " << truthPath << ": " << error << "\n";
    return kExitOutputFailed;
  }
  out << "Simulated a " << SurveyScaleName(scale) << " " << SurveyKindName(kind) << " survey (seed " << seed
      << ") in " << folder << ":\n";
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
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    const bool all = mode == CLI::AppFormatMode::All;
    std::string text = CLI::Formatter::make_subcommands(app, all ? CLI::AppFormatMode::Normal : mode);
    if (all)
      for (const CLI::App* sub : app->get_subcommands({})) text += Block(sub);
    return text;
  }

 private:
  std::string Block(const CLI::App* sub) const {
    std::string text = "\nSubcommand " + sub->get_name() + ":\n  " + sub->get_description() + "\n\n";
    for (const CLI::Option* o : sub->get_options({})) {
      if (o == sub->get_help_ptr() || o == sub->get_help_all_ptr() || o->get_group().empty()) continue;
      text += make_option(o, o->get_positional());
    }
    return text;
  }
};

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  CLI::App app{"Veltrano Analyzer batch program: analyse CW signal surveys without a window.", kProgram};
  app.formatter(std::make_shared<CHelpAllFormatter>());
  app.require_subcommand(1, 1);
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
    return std::string(e.what()) + "\nRun with --help for more information.\n";
  });

  // analyse
  CAnalyseOptions a;
  COutputOptions analyseOutputs;
  std::vector<std::string> splits, merges, positions, reliabilities, radii;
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

  std::vector<std::string> argv_{kProgram};
  argv_.insert(argv_.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_) argv.push_back(s.data());
  try {
    app.parse(int(argv.size()), argv.data());
    if (analyse->parsed()) {
      // Edits and questions in the order given.
      size_t k[5] = {};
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
      if (a.select != "all") StationListArg("--select", a.select);
      if (!cellSize.empty()) a.cellSize = ParseCellSize(cellSize);
      if (!powerRange.empty()) a.powerRange = ParsePowerRange(powerRange);
      if (a.mapSet.size() > CProjectionFilePicker::kMaxFiles) throw CUsageError("--map-set: at most 4 projection files");
      if (*noCoverage && !analyseOutputs.coverageCsv.empty())
        throw CUsageError("--coverage-csv needs the combined coverage; leave out --no-coverage");
    }
    for (COutputOptions* o : {&analyseOutputs, &openOutputs}) {
      if (o->report && o->summary == "-") throw CUsageError("--report and --summary - both write to standard output");
      CheckExportOptions(o->exports);
      CheckImageOptions(*o);
      CheckCalibrationOptions(o->calibration);
      if (!o->exports.antennas.empty() && o->exports.htmlReport.empty() && o->calibration.model.empty())
        throw CUsageError("--antenna needs --html-report or --calibrate");
    }
    if (simulate->parsed()) {
      if (!simulationModelName.empty()) {
        simulationModel.use = true;
        ParsePropagationModel(simulationModelName, simulationModel.model);
        if (!k1.empty()) simulationModel.k1 = NumberArg("--k1", k1);
        if (!k2.empty()) simulationModel.k2 = NumberArg("--k2", k2);
        if (!rxHeight.empty()) simulationModel.mobileHeightM = NumberArg("--rx-height", rxHeight);
        if (kind == "csd") throw CUsageError("--model: a CSD walk on a floor plan keeps its log-distance model");
        if (!(simulationModel.mobileHeightM > 0)) throw CUsageError("--rx-height: give a height above 0 m");
      }
      return Simulate(kind, folder, seed, scale, simulationModel, out, err);
    }
    if (gather->parsed()) return GatherSummaries(summaries, gathered, out, err);
    CBatchRun run(out, err, common, errIsTerminal);
    if (analyse->parsed()) return run.Analyse(a, analyseOutputs);
    return run.Open(workspace, openOutputs);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? kExitOk : kExitUsage;
  } catch (const CUsageError& e) {
    err << kProgram << ": " << e.what() << "\nRun with --help for more information.\n";
    return kExitUsage;
  }
}
