#include "document/EditHistory.h"

#include <QUndoCommand>
#include <optional>
#include <utility>
#include <vector>

#include "document/TesselDoc.h"

// What a hand edit changes. A command keeps only what its edit can change: the ticks
// for a tick, one station for a marker move, the station lists for a split, a merge or
// typed details. The combined coverage is never copied: a state records which combined
// results were current, and a restore into other results marks the coverage not ready.
struct CStationEditState {
  enum class Scope { Ticks, OneStation, AllStations };
  Scope scope = Scope::AllStations;
  int station = -1;  // the station of a one-station state
  std::vector<uint8_t> ticks;
  std::vector<CAPInfo> baseStations;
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
  uint64_t combinedGeneration = 0;
  CDataGeo dataOrigin, dataExtent, viewOrigin, viewSpan;

  static std::unique_ptr<CStationEditState> Take(const CTesselDoc& d, Scope scope = Scope::AllStations,
                                                 int station = -1) {
    auto s = std::make_unique<CStationEditState>();
    // A one-station state needs the station and its channel; anything else is kept whole.
    if (scope == Scope::OneStation &&
        (station < 0 || size_t(station) >= d.baseStations.size() || d.channels.size() < d.baseStations.size()))
      scope = Scope::AllStations;
    s->scope = scope;
    s->station = station;
    switch (scope) {
      case Scope::Ticks:
        for (const CAPInfo& bs : d.baseStations) s->ticks.push_back(bs.isSelected);
        break;
      case Scope::OneStation:
        s->baseStations.push_back(d.baseStations[size_t(station)]);
        s->channels.push_back(d.channels[size_t(station)]);
        break;
      case Scope::AllStations:
        s->baseStations = d.baseStations;
        s->channels = d.channels;
        s->apFiles = d.apFiles;
        break;
    }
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
    s->combinedGeneration = d.combinedGeneration;
    s->dataOrigin = d.dataOrigin;
    s->dataExtent = d.dataExtent;
    s->viewOrigin = d.viewOrigin;
    s->viewSpan = d.viewSpan;
    return s;
  }

  // Puts the state back without telling the views.
  void RestoreQuietly(CTesselDoc& d) const {
    switch (scope) {
      case Scope::Ticks:
        for (size_t i = 0; i < d.baseStations.size() && i < ticks.size(); ++i) d.baseStations[i].isSelected = ticks[i];
        break;
      case Scope::OneStation:
        if (size_t(station) < d.baseStations.size() && size_t(station) < d.channels.size()) {
          d.baseStations[size_t(station)] = baseStations[0];
          d.channels[size_t(station)] = channels[0];
        }
        break;
      case Scope::AllStations:
        d.baseStations = baseStations;
        d.channels = channels;
        d.apFiles = apFiles;
        break;
    }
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
    // The combined results of this state have been replaced since (a later Plot Contour):
    // what the document holds was computed for other stations, so it is not offered as
    // current; the display goes back to each station's own coverage.
    if (combinedGeneration != d.combinedGeneration && (d.coverageReady || d.hasResults)) {
      d.coverageReady = 0;
      d.hasResults = 0;
      d.showMultipleContours = 0;
      d.showCoverageOverlay = 0;
      d.showCellRadius = 0;
      if (!d.AnyPathMode()) d.showChannelCoverage = 1;
    }
  }

  CDataGeo StationPosition(int s) const {
    if (scope == Scope::OneStation) return baseStations[0].position;
    return size_t(s) < baseStations.size() ? baseStations[size_t(s)].position : CDataGeo();
  }

  void Restore(CTesselDoc& d) const {
    RestoreQuietly(d);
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
  CStationEditCommand(CTesselDoc& doc, const QString& text, std::shared_ptr<const CStationEditState> before,
                      std::shared_ptr<const CStationEditState> after)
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
  std::shared_ptr<const CStationEditState> before_;
  std::shared_ptr<const CStationEditState> after_;
  bool done_ = true;
};

std::vector<int32_t> Selection(const CTesselDoc& d) {
  std::vector<int32_t> ticks;
  ticks.reserve(d.baseStations.size());
  for (const CAPInfo& bs : d.baseStations) ticks.push_back(bs.isSelected);
  return ticks;
}

}  // namespace

CEditHistory::CEditHistory(CTesselDoc& doc) : doc_(doc) {
  // Older edits go first once the history is this long.
  stack_.setUndoLimit(kUndoLimit);
}
CEditHistory::~CEditHistory() = default;

void CEditHistory::Push(const char* text, std::shared_ptr<const CStationEditState> before) {
  auto after = CStationEditState::Take(doc_, before->scope, before->station);
  stack_.push(new CStationEditCommand(doc_, text, std::move(before), std::move(after)));
}

bool CEditHistory::Undo() {
  if (MoveInProgress() || !stack_.canUndo()) return false;
  stack_.undo();
  return true;
}

bool CEditHistory::Redo() {
  if (MoveInProgress() || !stack_.canRedo()) return false;
  stack_.redo();
  return true;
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
  auto before = CStationEditState::Take(doc_, CStationEditState::Scope::Ticks);
  const std::vector<int32_t> ticks = Selection(doc_);
  doc_.SelectChannelInTree(item, checked);
  if (Selection(doc_) != ticks) Push(checked ? "Tick" : "Untick", std::move(before));
}

void CEditHistory::BeginStationMove(int station) {
  if (station < 0 || size_t(station) >= doc_.baseStations.size()) return;
  moveStation_ = station;
  moveBefore_ = CStationEditState::Take(doc_, CStationEditState::Scope::OneStation, station);
  // The refusal puts the station back here.
  doc_.lastGoodPosition = doc_.baseStations[size_t(station)].position;
}

void CEditHistory::CancelStationMove() {
  if (moveStation_ < 0) return;
  const int s = moveStation_;
  moveStation_ = -1;
  auto before = std::move(moveBefore_);
  // Everything the drag cleared comes back with the station's position.
  if (before && size_t(s) < doc_.baseStations.size()) before->Restore(doc_);
  else doc_.ui.UpdateAllViews();
}

bool CEditHistory::EndStationMove(const CDataGeo& position) {
  if (moveStation_ < 0) return false;
  const int s = moveStation_;
  moveStation_ = -1;
  std::shared_ptr<const CStationEditState> before = std::move(moveBefore_);
  if (size_t(s) >= doc_.baseStations.size()) return false;
  doc_.baseStations[size_t(s)].position = position;
  if (!doc_.resultsValid) {
    doc_.ui.UpdateAllViews();
    Push("Move Base Station", before);
    return true;
  }
  // The refit runs on a worker; the move becomes a command, or is put back with every
  // flag the drag cleared, once it has ended.
  auto accepted = std::make_shared<std::optional<bool>>();
  doc_.ui.StartWorker([this, s] { return doc_.RefitMovedStation(s); },
                      [this, s, before, accepted](int result) {
                        doc_.FinishStationRefit(result);
                        const CDataGeo now = doc_.baseStations.size() > size_t(s) ? doc_.baseStations[size_t(s)].position
                                                                                  : CDataGeo();
                        const CDataGeo old = before->StationPosition(s);
                        if (now.y == old.y && now.x == old.x) {
                          before->Restore(doc_);
                          *accepted = false;
                          return;
                        }
                        Push("Move Base Station", before);
                        *accepted = true;
                      });
  // A worker that ran at once has answered; one still running was started.
  return accepted->value_or(true);
}

void CEditHistory::Clear() {
  moveStation_ = -1;
  moveBefore_.reset();
  stack_.clear();
}

void CEditHistory::MarkSaved() { stack_.setClean(); }
