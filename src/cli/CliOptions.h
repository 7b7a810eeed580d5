// The batch program's options: what each subcommand takes, parsed and checked before
// anything is read or written.
#pragma once

#include <CLI/CLI.hpp>
#include <QImage>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Calibration.h"
#include "cli/GraphImage.h"
#include "cli/Summary.h"
#include "model/CsvOptions.h"
#include "model/ProjectData.h"

class CTesselDoc;

namespace cli {

constexpr const char* kProgram = "veltrano-cli";
constexpr int kPowerControlLow = -120;  // bounds of the power range control
constexpr int kPowerControlHigh = -30;

// A bad argument found after parsing (its text names the option).
class CUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

struct CCommonOptions {
  bool assumeYes = false;
  bool assumeNo = false;
  bool quiet = false;
};

bool ParseInt(const std::string& text, int& value);
bool ParseDouble(const std::string& text, double& value);
std::vector<std::string> Split(const std::string& text, char separator);
std::vector<std::string> SplitFields(const std::string& text, size_t count);
int StationArg(const std::string& option, const std::string& text);
double NumberArg(const std::string& option, const std::string& text);
std::vector<int> StationListArg(const std::string& option, const std::string& text);
CSplitEdit ParseSplit(const std::string& text);
CMergeEdit ParseMerge(const std::string& text);
CPositionEdit ParsePosition(const std::string& text);
CReliabilityQuery ParseQuery(const std::string& text, bool fromRadius);
CAntennaEdit ParseAntenna(const std::string& text);
void AddExportOptions(CLI::App* app, CExportOptions& o);
void CheckExportOptions(CExportOptions& o);
std::string ProgramFolder();
void EnsurePaintingApplication();
QImage PaintSnapshot(CTesselDoc& doc);
void AddCalibrationOptions(CLI::App* app, CCalibrationOptions& o);
void CheckImageOptions(COutputOptions& o);
char ParseCsvDelimiter(const std::string& text);
char ParseCsvDecimal(const std::string& text);
std::pair<double, double> ParseCellSize(const std::string& text);
std::pair<int, int> ParsePowerRange(const std::string& text);
void CheckCalibrationOptions(CCalibrationOptions& o);
void AddGisOutputOptions(CLI::App* app, COutputOptions& o);
void AddOutputOptions(CLI::App* app, COutputOptions& o);

}  // namespace cli
