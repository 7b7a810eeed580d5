#include "document/TesselDoc.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "analysis/Averaging.h"
#include "analysis/Placing.h"
#include "document/EditHistory.h"
#include "mapping/WorldWindow.h"
#include "readers/CsvReader.h"
#include "readers/LogReaders.h"

std::string FormatText(const char* format, const std::string& argument) {
  std::string text(format);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

namespace {

// Holds a reader's messages back so the document can reset itself before showing them.
class CDeferredFeedback : public IFeedback {
 public:
  std::vector<CMessage> messages;
  MsgAnswer ShowMessage(const std::string& text, const std::string& title, MsgIcon icon,
                        MsgButtons buttons) override {
    messages.push_back({text, title, icon, buttons});
    return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
  }
  void Replay(IFeedback& target) const {
    for (const auto& m : messages) target.ShowMessage(m.text, m.title, m.icon, m.buttons);
  }
};

}  // namespace

CLogReaderTable::CLogReaderTable() : csd(ReadCsdFile), klf(ReadKlfFile), tlf(ReadTlfFile), csv(ReadCsvFile) {}

// The points a delimited text log gave, held until the load takes them.
struct CTesselDoc::CTextLogRead {
  bool read = false;
  CTesselData data;
};

bool CTesselDoc::ReadTextLogs(std::vector<CTextLogRead>& reads, std::vector<CMessage>& messages) {
  reads.resize(dataFiles.size());
  for (size_t i = 0; i < dataFiles.size(); ++i) {
    CDataFile& entry = dataFiles[i];
    if (!entry.isUsed || entry.fileType != kFileCsv) continue;
    CBinaryFile file;
    if (!file.Open(entry.filePath, CBinaryFile::Mode::Read)) {
      ui.ShowMessage(FormatText("Could not open file \"%s\".", entry.filePath), "File Open Error", MsgIcon::Error);
      entry.isUsed = 0;
      return false;
    }
    CTextLogRead& read = reads[i];
    read.data.currentFilePath = entry.filePath;
    CDeferredFeedback held;
    read.read = logReaders.csv(read.data, file, held, entry.csv);
    if (!read.read) {
      held.Replay(ui);
      entry.isUsed = 0;
      return false;
    }
    // Skipped rows are told once the load is over.
    messages.insert(messages.end(), held.messages.begin(), held.messages.end());
  }
  return true;
}

CTesselDoc::CTesselDoc(IUiServices& services) : ui(services), edits_(std::make_unique<CEditHistory>(*this)) {}

CTesselDoc::~CTesselDoc() = default;

// Everything a failed New must give back: the project itself is moved aside whole (a
// project is never copied), and the inputs the new load starts from are copied back.
struct CTesselDoc::CProjectBackup {
  CTesselData data;
  CPicture map;
  std::array<CPicture, CMapSetData::kSlots> mapSet;
  bool modified = false;
};

std::shared_ptr<CTesselDoc::CProjectBackup> CTesselDoc::TakeBackup() {
  auto b = std::make_shared<CProjectBackup>();
  b->modified = IsModified();
  b->map = mapPicture;
  b->mapSet = mapSetPictures;
  CTesselData& self = *this;
  b->data = std::move(self);
  // What a moved project leaves behind is its settings; the map, the file lists and the
  // texts come back by copy, as the new project starts from them.
  const CTesselData& old = b->data;
  dataFiles = old.dataFiles;
  projectionPath = old.projectionPath;
  mapImageBytes = old.mapImageBytes;
  mapSetFiles = old.mapSetFiles;
  mapSet = old.mapSet;
  fileTimeText = old.fileTimeText;
  currentFilePath = old.currentFilePath;
  workspacePath = old.workspacePath;
  distanceAxisLabel = old.distanceAxisLabel;
  kmlPath = old.kmlPath;
  surveyNote = old.surveyNote;
  textPoints = old.textPoints;
  return b;
}

void CTesselDoc::RestoreBackup(CProjectBackup& b) {
  CTesselData& self = *this;
  self = std::move(b.data);
  mapPicture = std::move(b.map);
  mapSetPictures = std::move(b.mapSet);
  changedSinceSave_ = b.modified;
  // New cleared the title; the project's name comes back with it.
  if (!workspacePath.empty()) ui.SetPathName(workspacePath, false);
  // The panel is rebuilt from the whole project again.
  IControlPanel& controls = ui.ControlPanel();
  controls.ResetSelection();
  controls.RebuildTreeIcons();
  controls.RebuildTree();
  controls.ShowSections();
  EnableDataKindButtons();
  ui.GraphView().ResetZoom();
  ui.UpdateAllViews();
}

void CTesselDoc::StartLoad() {
  edits_->Clear();
  // A new project from logs is work not yet saved.
  changedSinceSave_ = true;
  ui.StartWorker([this] { return LoadProject(); });
}

bool CTesselDoc::OnNewDocument() {
  // The frame's own new-document request at start-up.
  if (!projectStarted) {
    projectStarted = 1;
    return true;
  }
  if (activeViewKind != 0) {
    ui.ShowMessage("Please Select Graph Window", "Invalid Window", MsgIcon::Error);
    return false;
  }
  if (!SaveModified()) return false;
  CDataFilePicker picker;
  picker.mapKind = mapKind;
  picker.files = dataFiles;
  picker.merge = 1;
  if (!ui.RunDataFileDialog(picker)) return false;
  // The open project stays until the new one has loaded: a log that turns out invalid
  // gives it back as it was.
  std::shared_ptr<CProjectBackup> backup = keepProjectOnFailedNew ? TakeBackup() : nullptr;
  dataFiles = picker.files;
  mergeData = picker.merge;
  if (picker.gpsData == 1) {
    // The kind of the last used file, or 3 once both kinds were seen.
    dataKind = kDataGps;
    bool csdSeen = false;
    bool gpsSeen = false;
    for (const auto& f : dataFiles) {
      if (!f.isUsed) continue;
      if (f.fileType == kFileCsd) {
        csdSeen = true;
        dataKind = kDataCsd;
      } else if (IsGpsLogType(f.fileType)) {
        gpsSeen = true;
        dataKind = kDataGps;
      }
      if (csdSeen && gpsSeen) {
        dataKind = kDataMixed;
        break;
      }
    }
  } else {
    // CSD logs that must be placed on a map.
    dataKind = kDataCsd;
    if (mapKind != kMapFloorPlan) {
      ui.ShowMessage("This type of data file(s) need a projected map for processing.", "Please Input Projection File",
                     MsgIcon::Information);
      ReleaseStations();
      LoadMap();
    }
  }
  if (dataKind == kDataCsd && !mapLoaded) {
    if (backup) RestoreBackup(*backup);
    return false;
  }
  edits_->Clear();
  changedSinceSave_ = true;
  ui.StartWorker([this] { return LoadProject(); },
                 [this, backup](int result) {
                   // A log was rejected: the previous project comes back whole.
                   if (result != 0 && backup) RestoreBackup(*backup);
                 });
  ui.SetTitle("");
  return true;
}

void CTesselDoc::ResetProcessingFlags() {
  showRawReadings = 0;
  canSelectPoints = 0;
  showLegend = 0;
  resultsValid = 0;
  hasResults = 0;
  coverageReady = 0;
}

int CTesselDoc::LoadProject() {
  IProgress& progress = ui.PanelProgress();
  progress.SetPosition(0);
  progress.ResetCancelled();
  progress.Show();
  progress.SetText("Loading Data...");

  std::vector<CTextLogRead> textLogs;
  std::vector<CMessage> textMessages;
  if (!ReadTextLogs(textLogs, textMessages)) {
    progress.SetPosition(100);
    progress.Hide();
    return 1;
  }

  ui.GraphView().ResetSelection();
  ui.ControlPanel().ResetSelection();
  ResetProcessingFlags();
  ClearPathModes();
  ReleaseStations();
  pointFixQuality.clear();
  gpsPoints.clear();
  csdLocations.clear();
  readingsPerFile.clear();
  gpsPathPoints.clear();
  csdSegmentPoints.clear();

  bool fileLoaded = false;
  const size_t n = dataFiles.size();
  for (size_t i = 0; i < n; ++i) {
    progress.SetPosition(int(i * 30 / n));
    CDataFile& entry = dataFiles[i];
    currentFilePath = entry.filePath;
    if (!entry.isUsed) continue;
    int32_t type = entry.fileType;
    if (type == kFileCsv) {
      CTextLogRead& read = textLogs[i];
      if (!read.read) continue;
      gpsPoints.insert(gpsPoints.end(), std::make_move_iterator(read.data.gpsPoints.begin()),
                       std::make_move_iterator(read.data.gpsPoints.end()));
      readingsPerFile.insert(readingsPerFile.end(), read.data.readingsPerFile.begin(),
                             read.data.readingsPerFile.end());
      read.data.gpsPoints.clear();
      entry.timeText = read.data.fileTimeText;
      fileLoaded = true;
      needsReprocess = 0;
      continue;
    }
    if (type != kFileKlf && type != kFileBoa && type != kFileTlf && type != kFileCsd) continue;
    bool endLoad = false;
    ReadDataFile(entry, type, fileLoaded, endLoad);
    if (endLoad) {
      progress.SetPosition(100);
      progress.Hide();
      return 1;
    }
  }

  progress.SetPosition(30);
  if (!fileLoaded) {
    progress.Hide();
    return 0;
  }

  progress.SetText("Sorting Data...");
  switch (dataKind) {
    case kDataGps: PlaceGpsReadings(*this, ui); break;
    case kDataCsd: PlaceCsdReadings(*this, ui); break;
    case kDataMixed: PlaceMixedReadings(*this, ui); break;
    default: break;
  }

  progress.SetPosition(70);
  progress.SetText("Processing Data...");
  const double window = dataKind == kDataGps ? 40.0 : 10.0;
  SpatialAverageAll(*this, window);

  projectStarted = 1;
  progress.SetPosition(100);
  progress.Hide();
  FinishLoad();
  for (const CMessage& m : textMessages) ui.ShowMessage(m.text, m.title, m.icon, m.buttons);
  return 0;
}

void CTesselDoc::FinishLoad() {
  showWalkPath = 0;
  // A new project starts with every section of the panel closed.
  panel.viewOptionsExpanded = panel.channelSectionExpanded = panel.reliabilityExpanded = 0;
  panel.selectedBsIndex = -1;
  IControlPanel& controls = ui.ControlPanel();
  controls.RebuildTreeIcons();
  controls.RebuildTree();
  showRawReadings = 1;
  // The raw readings hide the coverage composite.
  overlayAlpha = 0;
  canSelectPoints = 1;
  if (mapLoaded) graph.showMap = 1;
  if (FitWorldWindow(*this, 0, 0, false)) ui.GraphView().ResetZoom();

  if (mapKind == kMapFloorPlan) latLonAxes = 0;
  EnableDataKindButtons();
  controls.CollapseSections();
  ui.GraphView().Redraw();
  controls.Redraw();
}

void CTesselDoc::EnableDataKindButtons() {
  IControlPanel& controls = ui.ControlPanel();
  controls.EnableButton(PanelButton::WalkPath, mapKind != kMapFloorPlan);
  const bool gpsOnly = dataKind != kDataCsd && dataKind != kDataMixed;
  controls.EnableButton(PanelButton::MultipleContours, gpsOnly);
  controls.EnableButton(PanelButton::CoverageOverlay, gpsOnly);
  controls.EnableButton(PanelButton::PathWithoutGps, dataKind != kDataCsd);
}

bool CTesselDoc::ReadDataFile(CDataFile& entry, int32_t type, bool& fileLoaded, bool& endLoad) {
  const bool gpsLog = type == kFileKlf || type == kFileBoa;
  CBinaryFile file;
  if (!file.Open(entry.filePath, CBinaryFile::Mode::Read)) {
    ui.ShowMessage(FormatText("Could not open file \"%s\".", entry.filePath), "File Open Error", MsgIcon::Error);
    entry.isUsed = 0;
    // A KLF or BOA log that cannot be opened is left out; the other types end the load.
    endLoad = !gpsLog;
    return false;
  }

  bool ok = false;
  const char* invalidText = nullptr;
  if (gpsLog) {
    ok = logReaders.klf(*this, file, ui);
    invalidText = "File is not a valid KLF or BOA file: \"%s\".";
  } else if (type == kFileTlf) {
    CDeferredFeedback held;
    ok = logReaders.tlf(*this, file, held);
    if (!ok && !held.messages.empty()) {
      // The TLF reader's own messages come after the project is back to its no-results state.
      ui.ControlPanel().CollapseSections();
      ResetProcessingFlags();
      ClearResults();
      ui.UpdateAllViews();
    }
    held.Replay(ui);
    invalidText = "File is not a valid TLF file: \"%s\".";
  } else {
    ok = logReaders.csd(*this, file, ui);
    invalidText = "File is not a valid CSD file: \"%s\".";
  }

  if (!ok) {
    file.Close();
    ui.ShowMessage(FormatText(invalidText, entry.filePath), "Invalid File", MsgIcon::Error);
    entry.isUsed = 0;
    endLoad = true;
    return false;
  }

  entry.timeText = fileTimeText;
  fileLoaded = true;
  needsReprocess = 0;
  if (gpsLog && cfCardFalseSize) {
    RepairCfCardFile(entry, file);
    cfCardFalseSize = 0;
  }
  file.Close();
  return true;
}

std::vector<size_t> CTesselDoc::RepairChunkSizes(int64_t contentSize) {
  std::vector<size_t> chunks;
  if (contentSize <= 0) return chunks;
  const int64_t chunk = std::min<int64_t>(contentSize, 10000);
  int64_t left = contentSize;
  while (left > 0) {
    int64_t take = std::min(chunk, left);
    chunks.push_back(size_t(take));
    left -= take;
  }
  return chunks;
}

bool CTesselDoc::RepairCfCardFile(CDataFile& entry, CBinaryFile& log) {
  std::string question = entry.fileName + " is a CF card file with a false size. Change it to a real-size file?";
  if (ui.ShowMessage(question, "Change File", MsgIcon::Information, MsgButtons::YesNo) != MsgAnswer::Yes)
    return false;
  auto choice = ui.AskSaveFile("KLF", "Corvida Log File (*.KLF)|*.KLF||", "");
  if (!choice) return false;

  // The copy is staged in a temporary file beside the target and renamed over it
  // only once complete, so a failure never costs the user the original log.
  auto fail = [&](const std::string& reason) {
    ui.ShowMessage("Could not write the real-size copy \"" + choice->path + "\": " + reason +
                       "\nThe original file is unchanged.",
                   "Change File", MsgIcon::Error);
    return false;
  };
  CSafeFileWriter writer;
  if (!writer.Open(choice->path, choice->path + kRepairTempSuffix)) return fail(writer.ErrorText());
  if (!log.Seek(0)) return fail(log.ErrorText());
  std::vector<uint8_t> buffer;
  for (size_t chunk : RepairChunkSizes(cfCardRealSize)) {
    buffer.resize(chunk);
    if (!log.ReadExact(buffer.data(), chunk)) {
      writer.Abort();
      return fail(log.HasError() ? log.ErrorText() : "the log ends before its recorded size");
    }
    if (!writer.Write(buffer.data(), chunk)) {
      std::string reason = writer.File().ErrorText();
      writer.Abort();
      return fail(reason);
    }
  }
  if (!writer.Commit()) return fail(writer.ErrorText());
  entry.fileName = choice->title;
  entry.filePath = choice->path;
  return true;
}

void CTesselDoc::ClearResults() {
  if (hasResults) {
    for (auto& bitmap : coverageBitmaps) bitmap.reset();
  }
  ClearCoverageLists();
  bsMarkers.clear();
  bsList2.clear();
  readingsPerFile.clear();
  pathPointCounts.clear();
  pathColours.clear();
  pointFixQuality.clear();
  analysedChannel = -1;
  panel.selectedBsIndex = -1;
  ui.ControlPanel().ResetSelection();
  ui.GraphView().ResetZoom();
}
