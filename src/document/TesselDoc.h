// The project document: the project's data plus its pictures and the user-facing flows.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/CombinedCoverage.h"
#include "analysis/Processing.h"
#include "document/FilePickers.h"
#include "document/UiServices.h"
#include "model/BinaryFile.h"
#include "model/ProjectData.h"
#include "picture/Picture.h"

// The texts of the clustering form's boxes when "Input" is pressed.
struct CStationInput {
  std::string name;              // 246
  std::string power;             // 248
  std::string antennaGain;       // 249
  std::string antennaHeight;     // 250
  std::string antennaDirection;  // 251
  std::string firstCoordinate;   // 252: y or latitude
  std::string secondCoordinate;  // 253: x or longitude
};

// The reader of each log type; tests may put doubles in their place.
struct CLogReaderTable {
  using Reader = std::function<bool(CTesselData&, CBinaryFile&, IFeedback&)>;
  using TextReader = std::function<bool(CTesselData&, CBinaryFile&, IFeedback&, const CCsvOptions&)>;
  Reader csd;
  Reader klf;  // KLF and BOA
  Reader tlf;
  TextReader csv;  // delimited text
  CLogReaderTable();
};

// Texts of the reliability boxes of the control panel: power threshold (148), radius
// (153), boundary reliability (156) and cell reliability (151).
struct CReliabilityBoxes {
  std::string threshold;
  std::string radius;
  std::string boundary;
  std::string cell;
};

class CEditHistory;

class CTesselDoc : public CTesselData {
 public:
  explicit CTesselDoc(IUiServices& ui);
  ~CTesselDoc() override;

  IUiServices& ui;
  CLogReaderTable logReaders;

  // Pictures the document owns.
  CPicture mapPicture;
  std::array<CPicture, CMapSetData::kSlots> mapSetPictures;

  // Counts the combined coverage runs: a restored edit state knows whether the combined
  // results it saw are still the ones the document holds.
  uint64_t combinedGeneration = 0;

  // The project differs from what was last saved or opened: an edit of the history or
  // anything else the user did since ("Done" starts a new history, yet the work is unsaved).
  bool IsModified() const;
  void SetModified() { changedSinceSave_ = true; }
  // Before anything replaces or closes a modified project: "Save changes to <name>?".
  // True when the project may go (saved, or discarded); false on Cancel or a failed save.
  bool SaveModified();

  // The undoable hand edits; the views make them through here.
  CEditHistory& Edits() { return *edits_; }

  // The New command; false when nothing was started.
  bool OnNewDocument();
  // A New whose logs cannot be loaded gives the open project back. The batch program,
  // which has no project to lose, keeps the failed load's state to say which log failed.
  bool keepProjectOnFailedNew = true;
  // The load worker: reads every used file, places and averages. 1 when a file was rejected.
  int LoadProject();
  // Starts LoadProject on a worker thread.
  void StartLoad();
  // Releases processing results.
  void ClearResults();
  // "Load the map of the measured area": asks for a projection file, reads it and, when
  // the project has stations, runs the load again on the new map.
  void OnLoadMap();
  // Load Map on a file already chosen (a recent entry): false when nothing was loaded.
  bool LoadMapFile(const std::string& path);
  // The name the New flow uses for OnLoadMap.
  void LoadMap() { OnLoadMap(); }
  // "Load multiple projection files": up to four geo-coded maps as one map set.
  void LoadMapSet();
  // Reads a projection file of the type (kProjCpf ... kProjGpf) into the project's map.
  // On failure the message has been shown and the map is as it was.
  bool ReadProjection(int32_t projectionType, CBinaryFile& file);

  static constexpr const char* kReplaceMapText =
      "Replacing current map will results in recalculation. Do you really want to do it?";

  // The CF-card repair of a KLF or BOA log whose file is longer than its content.
  // Returns true when the copy was written.
  bool RepairCfCardFile(CDataFile& entry, CBinaryFile& log);
  // Chunk sizes of the repair copy: min(size, 10000) each, the last one the remainder.
  static std::vector<size_t> RepairChunkSizes(int64_t contentSize);
  static constexpr const char* kRepairTempSuffix = "fead5457632511";

  // Reset the flags the load and the readers clear (the no-results state).
  void ResetProcessingFlags();

  // ---- Workspaces ----
  static constexpr const char* kOpenWorkspaceFilter =
      "Veltrano Work Space Files (vws)|*.vws|VWS (*.vws)|*.vws|All Files (*.*)|*.*||";
  static constexpr const char* kSaveWorkspaceFilter =
      "Veltrano Work Space (vws)|*.vws|VWS (*.vws)|*.vws|All Files (*.*)|*.*||";
  // File Open, File Save and File Save As.
  void OpenWorkspace();
  void SaveWorkspace();
  // True when a workspace was written.
  bool SaveWorkspaceAs();
  // Opening other than through File Open (recent files, the command line). Unsaved work is
  // asked about first unless the caller has asked already.
  bool OpenDocument(const std::string& path, bool askToSave = true);
  // A recent-file entry: a workspace opens as a project, a projection file loads as the
  // map (loaded maps enter the list too).
  enum class RecentOpen { Opened, Declined, Failed };
  RecentOpen OpenRecentEntry(const std::string& path);
  // The framework's save entry: workspaces are written only by the save commands.
  bool SaveDocument(const std::string&) { return true; }
  // Writes the project to workspacePath; false (after a message) when it could not be written.
  bool WriteWorkspace(bool variantG);

  // ---- Clustering stage and processing -------------------------------------------
  // "Done": asks, then starts the post-processing run of the data kind.
  void FinishClustering();
  // The post-processing worker (GPS or map run by data kind); returns 0.
  int RunPostProcessing();
  // "Merge": the selected stations of one band become the first of them.
  void MergeStations();
  // "Input": name, antenna details and, when given, the station's position.
  void StoreStationInput(const CStationInput& input);
  // A check-box click in the base-station tree: item is a station index, -1 the root.
  void SelectChannelInTree(int item, bool checked);
  // The readings of a station inside the rectangle (bounds inclusive) become a new
  // station named by the user. False when nothing changed.
  bool SplitStationByRectangle(int station, double yMax, double yMin, double xMin, double xMax);
  // After the station's marker was moved to its new position: refit and rebuild its grid,
  // or refuse the move. False when refused or not done.
  bool RecalculateStation(int station);
  // Its two halves: the refit, which tells nobody (it runs on a worker), and what the
  // user and the views are told of it (on the user-interface thread).
  static constexpr int kRefitDone = 0;
  static constexpr int kRefitRefused = 1;  // the position gives no usable model; put back
  static constexpr int kRefitNotDone = 2;  // no such station, or too few points
  int RefitMovedStation(int station);
  bool FinishStationRefit(int result);
  // The program sets the power range control: the values the runs use follow it.
  void ShowPowerRange(int low, int high);
  // The user released a thumb of the power range control (thumb 1 the low one, 2 the
  // high one) with the control at low .. high.
  void PowerRangeReleased(int low, int high, int thumb);
  // Shows a run's results on the control panel's controls.
  void ApplyPanelSettings(const CRunPanelSettings& settings);

  // "Plot Contour": starts the combined coverage run (GPS or CSD by dataKind) on a worker.
  void PlotContour();
  // The worker of "Plot Contour": 0 with results, 1 when cancelled or nothing was computed.
  int RunCombinedCoverage();
  // How the coverage runs search (tests choose the scan or one thread).
  CCoverageOptions coverageOptions;

  // "Select the metric": asks for feet or metres and applies the choice.
  void SelectMetric();
  // Applies unit 0 (feet) or 1 (metres): resolution controls, radius box and antenna
  // heights follow when the unit changed on a project with readings; all views update.
  void ApplyMetric(int unitIndex);
  // An antenna height text in the other unit; texts that are no positive number stay.
  static std::string ConvertHeightText(const std::string& height, bool toMetres);
  // What the clustering form's height box shows for a stored height ("%5.2f" for
  // converted values, a typed text as it stands).
  static std::string HeightBoxText(const std::string& height);

  // "->": boundary and cell reliability from the threshold and radius boxes.
  void ReliabilityFromRadius(CReliabilityBoxes& boxes);
  // "<-": radius and cell reliability from the threshold and boundary reliability boxes.
  void RadiusFromReliability(CReliabilityBoxes& boxes);

  // ---- Control panel commands --------------------------------------------------------
  // A colour-path button (262, 266, 263, 264, 265) now checked or unchecked.
  void ColourPathCommand(int buttonId, bool checked);
  // "Multiple contours" (141) and "Coverage overlay" (183) with their new check.
  void MultipleContoursCommand(bool checked);
  void CoverageOverlayCommand(bool checked);
  // The contour range control released (thumb 1 the low one, 2 the high one): the
  // threshold areas at that level. False when there is no coverage to cut.
  bool ContourRangeReleased(int low, int high, int thumb);
  // The transparency control released at a percentage.
  void TransparencyReleased(int low, int high, int thumb);
  // The tree's icons: a left click chooses own or group colours (item -1 is the root), a
  // right click opens the colour chooser on the station's or the group's colour.
  void TreeIconClicked(int item);
  void TreeIconRightClicked(int item);

  // ---- Graph view toggles ------------------------------------------------------------
  // The compass flag and the visible window belong to the graph view; it passes them in.
  // "Show directions" (32815): enabled on a geo-referenced map with results or raw readings.
  bool CanToggleDirections() const;
  // Flips showDirections and redraws; true when the compass has just been switched on
  // and its picture must be rebuilt (before the repaint). Nothing when disabled.
  bool ToggleDirections(int32_t& showDirections);
  // "Show the geo-code map" (32816): enabled with a map.
  bool CanToggleGeoCodeMap() const { return mapLoaded != 0; }
  // Flips the map layer; the world window follows the data unless the map is too oblique
  // to be left out (a message says so). The window is the part of the world the graph shows.
  void ToggleGeoCodeMap(double originX, double originY, double spanX, double spanY);
  static constexpr const char* kObliqueTitle = "Oblique Projection";
  static constexpr const char* kObliqueText =
      "Please input and process the collection files again to see the data without the map, because the map is "
      "not projected correctly.";

 private:
  std::unique_ptr<CEditHistory> edits_;
  bool changedSinceSave_ = false;
  // The project as it stood before New, kept until the new one has loaded.
  struct CProjectBackup;
  std::shared_ptr<CProjectBackup> TakeBackup();
  void RestoreBackup(CProjectBackup& backup);
  // Rebuilds the coverage display of a station with a grid: its bitmap for GPS data, its
  // level geometry otherwise.
  void RebuildStationCoverage(int station);
  // The coverage pictures of one station (or all, -1) that qualify after a colour change.
  void RebuildTreeColourPictures(int station);
  void AfterTreeColourChange();
  // The contour range control's bounds and values, remembered in the panel state.
  void ShowContourRange(int low, int high);
  bool ReadDataFile(CDataFile& entry, int32_t type, bool& fileLoaded, bool& endLoad);
  // Reads the used delimited text logs before the project is reset, so a refused one
  // leaves it as it was. False (after the message) when one was refused.
  struct CTextLogRead;
  bool ReadTextLogs(std::vector<CTextLogRead>& reads, std::vector<CMessage>& messages);
  void FinishLoad();
  // The panel buttons that depend on the kind of data and map.
  void EnableDataKindButtons();
  bool ChooseSavePath();
  // With a map and survey data, asks before the map is replaced and drops it on Yes.
  // False when the user keeps the current map.
  bool ReplaceCurrentMap();
  // Reads a workspace into a fresh project and takes it over only when all of it read cleanly.
  bool ReadWorkspaceFile(const std::string& path, const std::vector<uint8_t>& bytes, bool variantG);
  void RestoreAfterOpen(bool variantG, int previousPlotMin, int previousPlotMax);
};

// Expands a "%s" in a message text (texts of the system are printf-style).
std::string FormatText(const char* format, const std::string& argument);
