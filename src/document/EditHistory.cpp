#include "document/EditHistory.h"

#include <QUndoCommand>
#include <utility>
#include <vector>

#include "document/TesselDoc.h"

// What the hand edits change: the station lists and the state that follows them. A
// copy is cheap next to the work that rebuilds it, and restoring a copy cannot drift.
struct CStationEditState {
  // What a station's copy leaves behind (its own picture, marker and work grid) is kept
  // beside it, so a restored station has its own again.
  struct COwnParts {
    std::vector<double> workValues;
    int32_t markerIcon = 0;
    int32_t markerState = 0;
    std::unique_ptr<CRaster> coverageBitmap;
  };
  std::vector<CAPInfo> baseStations;
  std::vector<COwnParts> ownParts;
  std::vector<CChanInfo> channels;
  std::vector<CApFile> apFiles;
  int32_t colourSeed = 0;
  int32_t selectedBsIndex = -1;
  int32_t analysedChannel = -1;
  CDataGeo lastGoodPosition;
  double meanLevelDbm = 0;
  int32_t showBsMarkers = 0;
  int32_t hasResults = 0;
  int32_t coverageReady = 0;
  int32_t showChannelCoverage = 0;
  int32_t showCellRadius = 0;
  int32_t showMultipleContours = 0;
  int32_t showCoverageOverlay = 0;
  int32_t gridRows = 0;
  int32_t gridCols = 0;
  CDataGeo dataOrigin, dataExtent, viewOrigin, viewSpan;

  static std::unique_ptr<CStationEditState> Take(const CTesselDoc& d) {
    auto s = std::make_unique<CStationEditState>();
    s->baseStations = d.baseStations;
    for (const CAPInfo& bs : d.baseStations) {
      COwnParts own;
      own.workValues = bs.workValues;
      own.markerIcon = bs.markerIcon;
      own.markerState = bs.markerState;
      if (bs.coverageBitmap) own.coverageBitmap = std::make_unique<CRaster>(*bs.coverageBitmap);
      s->ownParts.push_back(std::move(own));
    }
    s->channels = d.channels;
    s->apFiles = d.apFiles;
    s->colourSeed = d.colourSeed;
    s->selectedBsIndex = d.panel.selectedBsIndex;
    s->analysedChannel = d.analysedChannel;
    s->lastGoodPosition = d.lastGoodPosition;
    s->meanLevelDbm = d.meanLevelDbm;
    s->showBsMarkers = d.showBsMarkers;
    s->hasResults = d.hasResults;
    s->coverageReady = d.coverageReady;
    s->showChannelCoverage = d.showChannelCoverage;
    s->showCellRadius = d.showCellRadius;
    s->showMultipleContours = d.showMultipleContours;
    s->showCoverageOverlay = d.showCoverageOverlay;
    s->gridRows = d.gridRows;
    s->gridCols = d.gridCols;
    s->dataOrigin = d.dataOrigin;
    s->dataExtent = d.dataExtent;
    s->viewOrigin = d.viewOrigin;
    s->viewSpan = d.viewSpan;
    return s;
  }

  void Restore(CTesselDoc& d) const {
    d.baseStations = baseStations;
    for (size_t i = 0; i < d.baseStations.size() && i < ownParts.size(); ++i) {
      CAPInfo& bs = d.baseStations[i];
      bs.workValues = ownParts[i].workValues;
      bs.markerIcon = ownParts[i].markerIcon;
      bs.markerState = ownParts[i].markerState;
      bs.coverageBitmap = ownParts[i].coverageBitmap ? std::make_unique<CRaster>(*ownParts[i].coverageBitmap) : nullptr;
    }
    d.channels = channels;
    d.apFiles = apFiles;
    d.colourSeed = colourSeed;
    d.panel.selectedBsIndex = selectedBsIndex;
    d.analysedChannel = analysedChannel;
    d.lastGoodPosition = lastGoodPosition;
    d.meanLevelDbm = meanLevelDbm;
    d.showBsMarkers = showBsMarkers;
    d.hasResults = hasResults;
    d.coverageReady = coverageReady;
    d.showChannelCoverage = showChannelCoverage;
    d.showCellRadius = showCellRadius;
    d.showMultipleContours = showMultipleContours;
    d.showCoverageOverlay = showCoverageOverlay;
    d.gridRows = gridRows;
    d.gridCols = gridCols;
    d.dataOrigin = dataOrigin;
    d.dataExtent = dataExtent;
    d.viewOrigin = viewOrigin;
    d.viewSpan = viewSpan;
    IControlPanel& controls = d.ui.ControlPanel();
    controls.RebuildTreeIcons();
    controls.RebuildTree();
    controls.Redraw();
    d.ui.UpdateAllViews();
  }
};

namespace {

// The edit has already been made when the command is pushed: its first redo does nothing.
class CStationEditCommand : public QUndoCommand {
 public:
  CStationEditCommand(CTesselDoc& doc, const QString& text, std::unique_ptr<CStationEditState> before,
                      std::unique_ptr<CStationEditState> after)
      : QUndoCommand(text), doc_(doc), before_(std::move(before)), after_(std::move(after)) {}

  void undo() override { before_->Restore(doc_); }
  void redo() override {
    if (done_) {
      done_ = false;
      return;
    }
    after_->Restore(doc_);
  }

 private:
  CTesselDoc& doc_;
  std::unique_ptr<CStationEditState> before_;
  std::unique_ptr<CStationEditState> after_;
  bool done_ = true;
};

std::vector<int32_t> Selection(const CTesselDoc& d) {
  std::vector<int32_t> ticks;
  ticks.reserve(d.baseStations.size());
  for (const CAPInfo& bs : d.baseStations) ticks.push_back(bs.isSelected);
  return ticks;
}

}  // namespace

CEditHistory::CEditHistory(CTesselDoc& doc) : doc_(doc) {}
CEditHistory::~CEditHistory() = default;

void CEditHistory::Push(const char* text, std::unique_ptr<CStationEditState> before) {
  stack_.push(new CStationEditCommand(doc_, text, std::move(before), CStationEditState::Take(doc_)));
}

bool CEditHistory::SplitStation(int station, double yMax, double yMin, double xMin, double xMax) {
  auto before = CStationEditState::Take(doc_);
  if (!doc_.SplitStationByRectangle(station, yMax, yMin, xMin, xMax)) return false;
  Push("Split Points", std::move(before));
  return true;
}

void CEditHistory::MergeStations() {
  auto before = CStationEditState::Take(doc_);
  const size_t count = doc_.baseStations.size();
  doc_.MergeStations();
  if (doc_.baseStations.size() != count) Push("Merge", std::move(before));
}

void CEditHistory::StoreStationInput(const CStationInput& input) {
  const int s = doc_.panel.selectedBsIndex;
  if (s < 0 || size_t(s) >= doc_.baseStations.size()) return;
  auto before = CStationEditState::Take(doc_);
  doc_.StoreStationInput(input);
  // "Input" pressed on boxes that give back what is stored is no edit.
  const CAPInfo& was = before->baseStations[size_t(s)];
  const CAPInfo& now = doc_.baseStations[size_t(s)];
  if (before->apFiles == doc_.apFiles && was.name == now.name && was.isLocated == now.isLocated &&
      was.position.y == now.position.y && was.position.x == now.position.x &&
      before->showBsMarkers == doc_.showBsMarkers)
    return;
  Push("Input", std::move(before));
}

void CEditHistory::SelectChannel(int item, bool checked) {
  auto before = CStationEditState::Take(doc_);
  const std::vector<int32_t> ticks = Selection(doc_);
  doc_.SelectChannelInTree(item, checked);
  if (Selection(doc_) != ticks) Push(checked ? "Tick" : "Untick", std::move(before));
}

void CEditHistory::BeginStationMove(int station) {
  if (station < 0 || size_t(station) >= doc_.baseStations.size()) return;
  moveStation_ = station;
  moveBefore_ = CStationEditState::Take(doc_);
  // The refusal puts the station back here.
  doc_.lastGoodPosition = doc_.baseStations[size_t(station)].position;
}

void CEditHistory::CancelStationMove() {
  if (moveStation_ < 0) return;
  const int s = moveStation_;
  moveStation_ = -1;
  auto before = std::move(moveBefore_);
  if (size_t(s) < doc_.baseStations.size() && before && size_t(s) < before->baseStations.size())
    doc_.baseStations[size_t(s)].position = before->baseStations[size_t(s)].position;
  doc_.ui.UpdateAllViews();
}

bool CEditHistory::EndStationMove(const CDataGeo& position) {
  if (moveStation_ < 0) return false;
  const int s = moveStation_;
  moveStation_ = -1;
  auto before = std::move(moveBefore_);
  if (size_t(s) >= doc_.baseStations.size()) return false;
  doc_.baseStations[size_t(s)].position = position;
  if (doc_.resultsValid) {
    doc_.RecalculateStation(s);
    // A refused position has been put back by the recalculation.
    const CDataGeo now = doc_.baseStations[size_t(s)].position;
    const CDataGeo old = before->baseStations[size_t(s)].position;
    if (now.y == old.y && now.x == old.x) return false;
  } else {
    doc_.ui.UpdateAllViews();
  }
  Push("Move Base Station", std::move(before));
  return true;
}

void CEditHistory::Clear() {
  moveStation_ = -1;
  moveBefore_.reset();
  stack_.clear();
}

void CEditHistory::MarkSaved() { stack_.setClean(); }
