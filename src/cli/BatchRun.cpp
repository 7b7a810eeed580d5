/*
 * Runs one batch job without a window. It puts file names, answers and new names into the terminal
 * UI object, calls the same document commands a user would press, and then reads document fields
 * to see whether each step worked. Analyse loads maps and logs, applies the clustering edits,
 * finishes clustering, selects stations, plots coverage and answers reliability queries, while
 * Open restores a saved workspace instead. Both end in WriteOutputs, which checks every output and
 * works out any calibration before it makes folders or writes files. The first nonzero status
 * stops the run after Refuse reports it, and a bad station index throws CUsageError from
 * CheckStation.
 */
#include "cli/BatchRun.h"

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

// ---- One batch run -------------------------------------------------------------------------


void CBatchRun::CheckStation(const std::string& option, int station) const {
  // Valid indices run from 0 to size-1. With 3 stations, -1 or 3 throws, and the message says "0
  // to 2". Callers here get an exception, not a status, so they test no result.
  if (station < 0 || size_t(station) >= doc_.baseStations.size())
    throw CUsageError(option + ": station " + std::to_string(station) + " does not exist (the project has " +
                      std::to_string(doc_.baseStations.size()) + " stations, 0 to " +
                      std::to_string(int(doc_.baseStations.size()) - 1) + ")");
}

int CBatchRun::LoadMaps(const CAnalyseOptions& o) {
  // The document's load command reads the name from ui_.openFiles as if it had been picked in a
  // dialog. The list is cleared at once so that a later command does not pick it up.
  if (!o.map.empty()) {
    ui_.openFiles = {o.map};
    doc_.OnLoadMap();
    ui_.openFiles.clear();
    // Success is judged only by mapLoaded after the command has run.
    if (!doc_.mapLoaded) return Refuse(kExitInputRefused, "The map \"" + o.map + "\" was not loaded.");
  }
  if (!o.mapSet.empty()) {
    ui_.mapSetFiles = o.mapSet;
    doc_.LoadMapSet();
    // A map set counts as loaded only when every given file is listed and each image has a nonzero
    // byte count. Three files given but two listed, or one zero count, refuses the run.
    bool all = doc_.isMapSet && doc_.mapLoaded && doc_.mapSetFiles.size() == o.mapSet.size();
    for (size_t i = 0; all && i < doc_.mapSetFiles.size(); ++i) all = doc_.mapSet.imageByteCounts[i] > 0;
    if (!all) return Refuse(kExitInputRefused, "The map set was not loaded in full.");
  }
  // Only these spellings change the scale; any other unit text leaves the scale as loaded.
  if (o.unit == "feet") SetMetresPerUnit(doc_, 0.3048);
  if (o.unit == "metres" || o.unit == "meters") SetMetresPerUnit(doc_, 1.0);
  return kExitOk;
}

int CBatchRun::LoadLogs(const CAnalyseOptions& o) {
  ui_.dataLogs = o.logs;
  ui_.mergeData = !o.noMerge;
  ui_.csvOptions = o.csv;
  // The load worker appends its status to workerResults. Comparing the size before and after tells
  // whether a load ran at all, and the last entry is its status, where 0 means success.
  const size_t workersBefore = ui_.workerResults.size();
  const bool started = doc_.OnNewDocument();
  const bool loadRan = ui_.workerResults.size() > workersBefore;
  std::vector<std::string> refused;
  // Any data file the document marked as unused counts as refused.
  for (const CDataFile& f : doc_.dataFiles)
    if (!f.isUsed) refused.push_back(f.filePath);
  // A delimited text log the picker would not take (it could not be read) is refused too.
  for (const std::string& log : o.logs) {
    // Only delimited text logs are checked for being absent from dataFiles, and a path already
    // refused is not added twice.
    if (!IsDelimitedTextPath(log)) continue;
    bool listed = false;
    for (const CDataFile& f : doc_.dataFiles) listed = listed || f.filePath == log;
    if (!listed && std::find(refused.begin(), refused.end(), log) == refused.end()) refused.push_back(log);
  }
  // Refused files, or a nonzero worker status, are an input problem. A load that never started is
  // treated below as a run problem.
  if (!refused.empty() || (loadRan && ui_.workerResults.back() != 0)) {
    std::string list;
    for (const auto& path : refused) list += "\n  " + path;
    return Refuse(kExitInputRefused, "A survey log was refused:" + list);
  }
  if (!started || !loadRan) {
    // CSD logs are placed on a map, so a missing map gets its own hint.
    if (doc_.dataKind == kDataCsd && !doc_.mapLoaded)
      return Refuse(kExitRunRefused, "The survey logs were not loaded: CSD logs are placed on a map; give it with --map.");
    return Refuse(kExitRunRefused, "The survey logs were not loaded.");
  }
  // Records each file's read produced, in reading order.
  size_t next = 0;
  // records_ has one slot per data file. readingsPerFile holds counts only for used files, so the
  // counts are handed out in order to the used files and unused ones stay nullopt. For example,
  // files [used, unused, used] with counts [10, 7] give [10, none, 7].
  records_.assign(doc_.dataFiles.size(), std::nullopt);
  for (size_t i = 0; i < doc_.dataFiles.size(); ++i)
    if (doc_.dataFiles[i].isUsed && next < doc_.readingsPerFile.size()) records_[i] = doc_.readingsPerFile[next++];
  // A later step refers to stations by index, so a load with no station stops here.
  if (doc_.baseStations.empty()) return Refuse(kExitRunRefused, "No base station was found in the survey logs.");
  return kExitOk;
}

int CBatchRun::ApplyEdit(const CEdit& edit) {
  if (edit.kind == CEdit::Kind::Split) {
    const CSplitEdit* e = &edit.split;
    CheckStation("--split", e->station);
    const size_t before = doc_.baseStations.size();
    // The new station's name goes through ui_.names, as the name prompt would return it. It is
    // cleared after the call.
    ui_.names = {e->name};
    // The rectangle arguments are passed in the order yMax, yMin, xMin, xMax.
    const bool done = doc_.SplitStationByRectangle(e->station, e->yMax, e->yMin, e->xMin, e->xMax);
    ui_.names.clear();
    // Success needs both the return value and a larger station count. An unchanged count is
    // reported as one side of the rectangle having no readings.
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
    // Selection flags are cleared after the merge, so that Select later starts with nothing
    // ticked.
    for (auto& bs : doc_.baseStations) bs.isSelected = 0;
    // A merge that leaves the station count unchanged is treated as failed.
    if (doc_.baseStations.size() == before) return Refuse(kExitRunRefused, "--merge: the stations were not merged.");
    return kExitOk;
  }
  const CPositionEdit& e = edit.position;
  CheckStation("--position", e.station);
  // "Input" with the station shown in the clustering form: its own name and details.
  doc_.panel.selectedBsIndex = e.station;
  // apFiles can differ in size from the station list after splits and merges. Resizing it keeps
  // the index below in range.
  if (doc_.apFiles.size() != doc_.baseStations.size()) doc_.apFiles.resize(doc_.baseStations.size());
  const CAPInfo& bs = doc_.baseStations[size_t(e.station)];
  const CApFile& ap = doc_.apFiles[size_t(e.station)];
  const size_t messagesBefore = ui_.messages.size();
  // The station's current name and antenna details are passed back unchanged; only e.y and e.x are
  // new.
  doc_.StoreStationInput({bs.name, ap.power, ap.antenna, ap.height, ap.direction, e.y, e.x});
  // Any message the document reports while storing the input, or a station still not located,
  // counts as refusal.
  if (ui_.messages.size() > messagesBefore || !doc_.baseStations[size_t(e.station)].isLocated) return Refuse(kExitRunRefused, "--position: the position of station " + std::to_string(e.station) +
                                                  " was refused.");
  return kExitOk;
}

int CBatchRun::Select(const std::string& select) {
  // "all" ticks every station. Otherwise every index is checked, and so can throw, before the
  // current ticks are cleared and replaced by the list.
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
  // The option named in an error follows the direction of the query. Group queries (station < 0)
  // check no index.
  if (q.station >= 0) CheckStation(q.fromRadius ? "--reliability" : "--radius-for", q.station);
  // Single BS analysis of the station shown in the panel, or group analysis.
  doc_.bsAnalysisMode = q.station >= 0 ? 1 : 2;
  if (q.station >= 0) doc_.panel.selectedBsIndex = q.station;
  CReliabilityBoxes boxes;
  boxes.threshold = q.threshold;
  boxes.radius = q.radius;
  boxes.boundary = q.reliability;
  // With fromRadius set, the boundary box is computed from the radius; otherwise the radius box is
  // computed from the reliability.
  if (q.fromRadius)
    doc_.ReliabilityFromRadius(boxes);
  else
    doc_.RadiusFromReliability(boxes);
  q.boxes = boxes;
  if (q.station >= 0 && q.station < int(doc_.baseStations.size())) {
    const double r = doc_.baseStations[size_t(q.station)].cellRadius;
    // "N/A" in the computed box means no answer. Only an answered single-station query copies the
    // station's cellRadius into radiusMetres; otherwise the query keeps the value it came with.
    const bool answered = q.fromRadius ? boxes.boundary != "N/A" : boxes.radius != "N/A";
    if (answered) q.radiusMetres = r;
  }
}

// With a picture to paint, the graph window has the picture's size from the start, so
// that every fit of the world window is made for it.
void SizeGraphForImage(CTesselDoc& doc, const COutputOptions& outputs) {
  // Without a picture to paint, the graph keeps its own size.
  if (outputs.image.empty()) return;
  doc.graph.clientWidth = outputs.graph.width;
  doc.graph.clientHeight = outputs.graph.height;
}

int CBatchRun::Analyse(const CAnalyseOptions& o, const COutputOptions& outputs) {
  // The graph must be sized before loading, since loading can already fit the world window.
  SizeGraphForImage(doc_, outputs);
  if (int status = LoadMaps(o)) return status;
  if (int status = LoadLogs(o)) return status;
  // The clustering stage, in the order given.
  for (const CEdit& edit : o.edits)
    if (int status = ApplyEdit(edit)) return status;
  // "Done".
  doc_.FinishClustering();
  // "Done" must leave resultsValid set; without it there is nothing to select, plot or query.
  if (!doc_.resultsValid) return Refuse(kExitRunRefused, "The post-processing run was not started.");
  // The combined run's stations, cell size and power range.
  if (int status = Select(o.select)) return status;
  // The matrix resolution controls, then the power range control (both thumbs released).
  if (o.cellSize) {
    // The first value of the pair goes to gridCellB and the second to gridCellA.
    doc_.gridCellB = o.cellSize->first;
    doc_.gridCellA = o.cellSize->second;
  }
  if (o.powerRange) {
    // Each thumb (1 and 2) is released once, each time with both ends of the range.
    doc_.PowerRangeReleased(o.powerRange->first, o.powerRange->second, 1);
    doc_.PowerRangeReleased(o.powerRange->first, o.powerRange->second, 2);
  }
  // "Plot Contour".
  if (!o.noCoverage) {
    // PlotContour reports success only through hasResults.
    doc_.PlotContour();
    if (!doc_.hasResults) return Refuse(kExitRunRefused, "The combined coverage was not computed.");
  }
  // "->" and "<-".
  queries_ = o.queries;
  for (auto& q : queries_) Query(q);
  return WriteOutputs(outputs);
}

// The workspace counts as opened only when workspacePath ends up equal to the given path.
int CBatchRun::Open(const std::string& path, const COutputOptions& outputs) {
  SizeGraphForImage(doc_, outputs);
  ui_.openFiles = {path};
  doc_.OpenWorkspace();
  ui_.openFiles.clear();
  if (doc_.workspacePath != path) return Refuse(kExitInputRefused, "The workspace \"" + path + "\" was not opened.");
  // A workspace carries no read counts, so each data file gets an empty record.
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
    // A bare file name has an empty parent path and needs no folder. "res/out.csv" makes "res".
    const std::string folder = std::filesystem::path(*path).parent_path().string();
    std::string error;
    if (!folder.empty() && !MakeFolders(folder, error)) return Refuse(kExitOutputFailed, error);
  }
  return kExitOk;
}

CGeoTiffOptions CBatchRun::GeoTiffOptionsFor(const COutputOptions& o) const {
  CGeoTiffOptions options;
  // "all" gives a band to each station that has a grid. An empty value leaves the default bands,
  // and a list is checked index by index.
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
  // --antenna indices are checked here so that a bad one throws before anything is written. The
  // outputs below are only tested for being possible.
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
    // KmlBox is run with silent feedback only to learn whether a latitude/longitude frame exists.
    if (!KmlBox(doc_, CVisibleWindow{}, silent))
      return Refuse(kExitRunRefused,
                    "--kml: the positions are on a map without a latitude/longitude frame. Nothing was written.");
  }
  if (!e.htmlReport.empty()) {
    if (!doc_.resultsValid)
      return Refuse(kExitRunRefused,
                    "--html-report: the report needs processed results (\"Done\"). Nothing was written.");
    std::optional<bool> cw;
    // cw stays empty unless a report kind is given. "cw" gives true, and any other text gives
    // false.
    if (!e.reportKind.empty()) cw = e.reportKind == "cw";
    if (const std::string problem = ReportKindProblem(doc_, cw); !problem.empty())
      return Refuse(kExitRunRefused, "--report-kind: " + problem + " Nothing was written.");
  }
  return kExitOk;
}

int CBatchRun::WriteOutputs(const COutputOptions& o) {
  // The checks and the calibration both come before any folder or file is made.
  if (int status = CheckOutputs(o)) return status;
  if (int status = Calibrate(o)) return status;
  // Folders the outputs go to are made first, so that no output is written when one
  // of them cannot be.
  const CCalibrationOptions& c = o.calibration;
  // Only these top-level paths are made here. WriteExports makes the folders for the bitmap, KML
  // and report itself.
  if (int status = MakeOutputFolders({&o.workspace, &o.table, &o.coverageCsv, &o.summary, &o.image, &o.geotiff, &o.gpkg,
                                      &c.json, &c.csv, &c.report}))
    return status;
  // The summary describes the project as analysed, before any save changes it.
  json summary;
  // Built now, because saving the workspace can change the document.
  if (!o.summary.empty()) summary = BuildSummary(doc_, records_, queries_, ui_.messages);
  std::vector<std::pair<std::string, std::string>> written;

  if (!o.workspace.empty()) {
    bool saved = false;
    // With no variant, the Save As command takes the name from ui_.saveFiles. With a variant, the
    // path and savedOnce are set directly, and WriteWorkspace gets true only for "G".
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
    // The document's path is recorded, which may differ from the name given.
    written.push_back({"Workspace", doc_.workspacePath});
  }
  if (!o.table.empty()) {
    CTableSaveOptions options;
    options.includeHeadings = !o.noHeadings;
    options.quoteStrings = !o.noQuotes;
    // Only these three names change the delimiter; any other value keeps the default choice.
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
  // A failure here stops the run and leaves the earlier outputs in place.
  if (int status = WriteGisOutputs(o, written); status != kExitOk) return status;
  if (!o.summary.empty()) {
    const std::string text = summary.dump(2) + "\n";
    // "-" sends the summary to standard output; it is then not listed among the written files.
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
  // The table prints with --report, or when no calibration file is asked for and standard output
  // is not taken by the summary. For example, --calibrate with no calibration outputs and
  // --summary - prints no table.
  if (calibration_ && (o.report || (!calibrationShown && o.summary != "-")))
    out_ << (o.report ? "\n" : "") << CalibrationText(*calibration_);
  return kExitOk;
}

// The calibration is worked out before any output is written: a refusal leaves nothing.
// The --antenna details are what the antenna dialog would hold, so they are stored first.
int CBatchRun::Calibrate(const COutputOptions& o) {
  const CCalibrationOptions& c = o.calibration;
  // Cleared first so that an earlier result cannot be written when no model is given.
  calibration_.reset();
  if (c.model.empty()) return kExitOk;
  // The --antenna details are written into apFiles so that the calibration uses them. Each index
  // is checked before it is used.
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
  // With no station option, the ticked stations are used. "all" takes every station, and a list is
  // checked index by index.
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
  // A failed calibration refuses the run before any file exists.
  if (!result.ok) return Refuse(kExitRunRefused, "--calibrate: " + result.error + " Nothing was written.");
  calibration_ = std::move(result);
  return kExitOk;
}

int CBatchRun::WriteCalibration(const CCalibrationOptions& c,
                                std::vector<std::pair<std::string, std::string>>& written) {
  // Nothing to write unless Calibrate produced a result.
  if (!calibration_) return kExitOk;
  // One error string is shared, since the first failure returns.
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
    // The calibration report is painted, so a painting application must exist.
    EnsurePaintingApplication();
    if (!WriteCalibrationReport(doc_, *calibration_, c.report, error))
      return Refuse(kExitOutputFailed, "The calibration report \"" + c.report + "\" was not written: " + error);
    written.push_back({"Calib. report", c.report});
  }
  return kExitOk;
}

int CBatchRun::WriteExports(const CExportOptions& e, std::vector<std::pair<std::string, std::string>>& written) {
  // Returns before making folders or starting painting when no export is asked for.
  if (e.graphBmp.empty() && e.kml.empty() && e.htmlReport.empty()) return kExitOk;
  for (const CAntennaEdit& a : e.antennas) CheckStation("--antenna", a.station);
  if (int status = MakeOutputFolders({&e.graphBmp, &e.kml, &e.htmlReport})) return status;
  EnsurePaintingApplication();
  // One snapshot is painted and shared by the bitmap and the KML picture.
  const QImage snapshot = PaintSnapshot(doc_);
  // The title is the workspace's file name, or "survey" when there is no workspace.
  const std::string title = std::filesystem::path(doc_.workspacePath.empty() ? "survey" : doc_.workspacePath)
                                .filename()
                                .string();

  if (!e.graphBmp.empty()) {
    // "Save Graph Image..." from the graph window.
    const int32_t view = doc_.activeViewKind;
    // The view kind is switched to 0 for the save and then put back, so the saved workspace and
    // summary are not affected.
    doc_.activeViewKind = 0;
    ui_.saveFiles = {e.graphBmp};
    // Without processed results, the save is not attempted and counts as failed.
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
    // The KML file name comes first and its picture name second, as two save prompts would return
    // them.
    ui_.saveFiles = {e.kml, KmlPicturePath(e.kml)};
    ui_.kmlDescription = e.kmlDescription;
    const KmlResult result = ExportKml(doc_, snapshot, title, CVisibleWindow{}, std::time(nullptr), e.kmlName);
    ui_.saveFiles.clear();
    // Missing GPS data or a missing map frame is a run refusal. Any other result that is not
    // Written is an output failure.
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
    // The report counts as written only if its worker ran and returned 0.
    if (!started || ui_.workerResults.size() == workersBefore || ui_.workerResults.back() != 0)
      return Refuse(kExitOutputFailed, "The report \"" + e.htmlReport + "\" was not written.");
    // The report is recorded with the folder that goes with it.
    const CReportPaths paths = ReportPaths(e.htmlReport);
    written.push_back({"HTML report", paths.reportPath});
    written.push_back({"Report folder", paths.folder});
  }
  return kExitOk;
}

int CBatchRun::WriteGisOutputs(const COutputOptions& o, std::vector<std::pair<std::string, std::string>>& written) {
  std::string error;
  if (!o.geotiff.empty()) {
    // The options are worked out again; CheckOutputs already tested them.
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
  // WriteStationPlots fills paths with each plot it wrote, and all of them are listed.
  if (!WriteStationPlots(doc_, folder, paths, error)) return Refuse(kExitOutputFailed, error);
  for (const std::string& path : paths) written.push_back({"Plot", path});
  return kExitOk;
}

void CBatchRun::PrintReport(const std::vector<std::pair<std::string, std::string>>& written) {
  // Each label is padded with spaces so that paths line up. For example, "Table" is followed by a
  // colon and 9 spaces, so the path starts after 15 characters.
  for (const auto& [what, path] : written) out_ << what << ":" << std::string(14 - what.size(), ' ') << path << "\n";
  if (!written.empty()) out_ << "\n";
  const size_t n = doc_.baseStations.size();
  size_t located = 0;
  // Stations are counted by StationHasPosition, not by isLocated.
  for (size_t s = 0; s < n; ++s) located += StationHasPosition(doc_, s) ? 1 : 0;
  const bool planar = doc_.planarPositions != 0;
  out_ << n << " base station" << (n == 1 ? "" : "s") << ", " << located << " with a position";
  if (doc_.hasResults) out_ << "; combined coverage on a " << doc_.gridRows << " x " << doc_.gridCols << " grid";
  out_ << ".\n";
  if (const std::string hint = UnplacedStationsHint(doc_); !hint.empty())
    out_ << hint << " Give them with --position I:Y,X.\n";
  char header[256];
  // The position heading depends on whether positions are planar metres or latitude and longitude.
  std::snprintf(header, sizeof header, "%4s  %10s  %-20s %6s  %-28s %7s  %7s  %5s\n", "#", "Freq (MHz)", "Name",
                "Points", planar ? "Position (y, x in m)" : "Position (lat, lon)", "Slope", "Icpt@1m", "Sigma");
  out_ << header;
  // At most 16 station rows are printed; the rest are counted on the last line.
  constexpr size_t kShown = 16;
  for (size_t s = 0; s < n && s < kShown; ++s) {
    const CAPInfo& bs = doc_.baseStations[s];
    std::string position = "-";
    if (StationHasPosition(doc_, s))
      position = planar ? FormatNumber("%.1f", bs.position.y) + ", " + FormatNumber("%.1f", bs.position.x)
                        : FormatNumber("%.6f", bs.position.y) + ", " + FormatNumber("%.6f", bs.position.x);
    // The dashes line up under the Slope, Icpt@1m and Sigma columns.
    std::string model = "      -        -      -";  // no model
    if (StationHasModel(doc_, s)) {
      model = PrintfText("%7.1f  %7.1f  %5.1f", bs.pathLossSlopeDb, bs.pathLossInterceptDb, bs.shadowingSigmaDb);
    }
    // Names are cut to 20 characters so that the columns stay aligned.
    out_ << PrintfText("%4zu  %10.4f  %-20.20s %6zu  %-28s %s\n", s, bs.frequencyMHz, bs.name.c_str(),
                       bs.points.size(), position.c_str(), model.c_str());
  }
  if (n > kShown) out_ << "   ... and " << n - kShown << " more (see the summary)\n";
}

}  // namespace cli
