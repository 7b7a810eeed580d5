// The clustering form's commands, the tree's channel selection, the manual split, the
// recalculation after a marker move and the post-processing worker.
#include <cmath>
#include <cstdio>

#include "model/ScopeGuards.h"
#include "analysis/Averaging.h"
#include "analysis/Fitting.h"
#include "analysis/Placing.h"
#include "analysis/StationGrids.h"
#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "mapping/WorldWindow.h"
#include "model/NumberText.h"

namespace {

// Title of the messages that name none (the application's own name).
constexpr const char* kAppTitle = "Veltrano Analyzer";
// Stations with fewer averaged points than this get no coverage: 20 points fail and 21 pass.
constexpr size_t kMinimumCoveragePoints = 21;

bool ValidStation(const CTesselData& doc, int index) {
  return index >= 0 && size_t(index) < doc.baseStations.size();
}

// Leaves value untouched when the text is not a number.
bool ReadNumber(const std::string& text, double& value) {
  const std::optional<double> number = ParseNumber(text);
  if (number) value = *number;
  return number.has_value();
}

}  // namespace

void CTesselDoc::ShowPowerRange(int low, int high) {
  panel.powerRangeLow = low;
  panel.powerRangeHigh = high;
  ui.ControlPanel().SetPowerRange(low, high);
}

// Does nothing until the station's grid is built. GPS data draws a bitmap in the group or the
// station's colour; other kinds build level colours, then levels.
void CTesselDoc::RebuildStationCoverage(int s) {
  if (!StationGridBuilt(*this, s)) return;
  if (dataKind == kDataGps) {
    const CAPInfo& bs = baseStations[size_t(s)];
    BuildStationBitmap(*this, s, treeColourMode == 1 ? groupColour : bs.colour);
  } else {
    BuildLevelColours(*this, s);
    BuildStationLevels(*this, s);
  }
}

// With results, the released thumb sets the plot's min or max. When coverage is not ready, the
// pair also becomes the colour range and every selected station is rebuilt. Both branches can run
// on one release.
void CTesselDoc::PowerRangeReleased(int low, int high, int thumb) {
  if (resultsValid) {
    if (thumb == 1) plotMinDbm = low;
    if (thumb == 2) plotMaxDbm = high;
    panel.powerRangeLow = low;
    panel.powerRangeHigh = high;
  }
  if (!coverageReady) {
    powerRangeMinDbm = low;
    powerRangeMaxDbm = high;
    for (size_t s = 0; s < baseStations.size(); ++s)
      if (baseStations[s].isSelected) RebuildStationCoverage(int(s));
  }
  ui.ControlPanel().Redraw();
  ui.UpdateAllViews();
}

void CTesselDoc::ApplyPanelSettings(const CRunPanelSettings& settings) {
  IControlPanel& controls = ui.ControlPanel();
  // A negative transparency leaves the control as it is.
  if (settings.transparencyPercent >= 0) controls.SetTransparency(settings.transparencyPercent);
  if (settings.setPowerRange) ShowPowerRange(settings.powerLow, settings.powerHigh);
  for (const auto& r : settings.resolutions) controls.SetResolution(r.axis, r.value, r.minimum, r.maximum, r.unit);
}

// Runs only after a Yes and only from the graph view (activeViewKind 0). With stations, display
// flags are reset and post-processing runs on the worker. Without stations, results are marked
// valid at once.
void CTesselDoc::FinishClustering() {
  if (ui.ShowMessage("Finish clustering points and continue post-processing?", "Final Check", MsgIcon::Information,
                     MsgButtons::YesNo) != MsgAnswer::Yes)
    return;
  if (activeViewKind != 0) return;
  if (!baseStations.empty()) {
    canSelectPoints = 0;
    showRawReadings = 0;
    resultsValid = 0;
    showCellRadius = 0;
    showCoverageOverlay = 0;
    showMultipleContours = 0;
    showWalkPath = 1;
    // Undo cannot reach back past this step.
    Edits().Clear();
    // A new history, but the results are not saved yet.
    SetModified();
    ui.StartWorker([this] { return RunPostProcessing(); });
    return;
  }
  showRawReadings = 0;
  showChannelCoverage = 0;
  showCoverageOverlay = 0;
  overlayAlpha = kProcessedOverlayAlpha;
  ui.ControlPanel().SetTransparency(kProcessedTransparency);
  resultsValid = 1;
  ui.ControlPanel().Redraw();
  ui.UpdateAllViews();
}

// Data kinds below kDataCsd are processed as GPS stations after the graph's zoom is reset; any
// other kind goes to ProcessMapStations. Always returns 0.
int CTesselDoc::RunPostProcessing() {
  IProgress& progress = ui.GraphProgress();
  CRunPanelSettings settings;
  if (dataKind < kDataCsd) {
    ui.GraphView().ResetZoom();
    settings = ProcessGpsStations(*this, progress);
  } else {
    settings = ProcessMapStations(*this, progress);
  }
  ApplyPanelSettings(settings);
  // The run cleared station selections: the tree's ticks follow.
  IControlPanel& controls = ui.ControlPanel();
  controls.RebuildTreeIcons();
  controls.RebuildTree();
  controls.Redraw();
  ui.UpdateAllViews();
  // Floor-plan stations are placed only where the user typed a position: say which lack one.
  if (const std::string hint = UnplacedStationsHint(*this); !hint.empty())
    ui.ShowStatus(hint + " Type their positions in the clustering form before \"Done\".");
  return 0;
}

// Every selected station is merged into the first selected one. All must share its frequency to
// within 0.00001 MHz, or the merge is refused with nothing changed.
void CTesselDoc::MergeStations() {
  std::vector<size_t> selected;
  for (size_t i = 0; i < baseStations.size(); ++i)
    if (baseStations[i].isSelected) selected.push_back(i);
  if (selected.empty()) {
    ui.ShowMessage("No channel is selected.", kAppTitle, MsgIcon::Information, MsgButtons::OkCancel);
    return;
  }
  const size_t kept = selected.front();
  const double band = baseStations[kept].frequencyMHz;
  for (size_t k = 1; k < selected.size(); ++k) {
    if (std::fabs(baseStations[selected[k]].frequencyMHz - band) > 0.00001) {
      ui.ShowMessage("The selected channels are in different band.", kAppTitle, MsgIcon::Error,
                     MsgButtons::OkCancel);
      return;
    }
  }
  // A single selection passes the checks but has nothing to merge.
  if (selected.size() == 1) return;
  // The three parallel lists are brought to the station count so that the erases below remove the
  // same index from each.
  if (channels.size() < baseStations.size()) channels.resize(baseStations.size());
  if (apFiles.size() != baseStations.size()) apFiles.resize(baseStations.size());

  // Readings and their times are appended in selection order.
  for (size_t k = 1; k < selected.size(); ++k) {
    const auto& from = baseStations[selected[k]].rawReadings;
    auto& to = baseStations[kept].rawReadings;
    to.insert(to.end(), from.begin(), from.end());
    const auto& times = channels[selected[k]].readingTimes;
    auto& keptTimes = channels[kept].readingTimes;
    keptTimes.insert(keptTimes.end(), times.begin(), times.end());
  }
  // Erases from the highest index down so lower indices stay valid. The kept station has the
  // lowest index and is never erased; the loop ends at k = 1 because at least two stations are
  // selected here.
  for (size_t k = selected.size() - 1; k >= 1; --k) {
    const auto at = std::ptrdiff_t(selected[k]);
    baseStations.erase(baseStations.begin() + at);
    apFiles.erase(apFiles.begin() + at);
    channels.erase(channels.begin() + at);
  }

  // A cancelled name keeps the old name and selection index, but the merge has already happened.
  if (auto name = ui.AskName("")) {
    baseStations[kept].name = *name;
    panel.selectedBsIndex = int32_t(kept);
  }
  IControlPanel& controls = ui.ControlPanel();
  controls.RebuildTreeIcons();
  controls.RebuildTree();
  ui.UpdateAllViews();
}

// Writes to the station at panel.selectedBsIndex; an invalid index ignores the input.
void CTesselDoc::StoreStationInput(const CStationInput& input) {
  const int s = panel.selectedBsIndex;
  if (!ValidStation(*this, s)) return;
  if (apFiles.size() != baseStations.size()) apFiles.resize(baseStations.size());
  CAPInfo& bs = baseStations[size_t(s)];
  CApFile& ap = apFiles[size_t(s)];
  bs.name = input.name;
  ap.power = input.power;
  ap.antenna = input.antennaGain;
  ap.height = input.antennaHeight;
  ap.direction = input.antennaDirection;

  // The position changes only when both coordinate boxes hold text.
  if (!input.firstCoordinate.empty() && !input.secondCoordinate.empty()) {
    double y = 0;
    double x = 0;
    // Text that is no number is refused like an out-of-range position.
    bool accepted = ReadNumber(input.firstCoordinate, y) && ReadNumber(input.secondCoordinate, x);
    if (accepted && planarPositions) {
      // A coordinate given back as shown keeps the stored metres: no trip through the unit.
      const double unit = metresPerUnit;
      // With metresPerUnit 2 and a stored y of 10 m, the box shows 5. Typing 5 keeps exactly 10,
      // and typing 6 stores 12.
      y = bs.isLocated && y == bs.position.y / unit ? bs.position.y : y * unit;
      x = bs.isLocated && x == bs.position.x / unit ? bs.position.x : x * unit;
    } else if (accepted) {
      // Geographic input needs both values within -180 to 180.
      accepted = y >= -180 && y <= 180 && x >= -180 && x <= 180;
    }
    if (accepted) {
      bs.position = CDataGeo(y, x);
      bs.isLocated = 1;
      showBsMarkers = 1;
    } else {
      ui.ShowMessage("Please input the right geoinformation for the BS.", "Invalid BS Info.", MsgIcon::Error,
                     MsgButtons::OkCancel);
    }
  }
  IControlPanel& controls = ui.ControlPanel();
  controls.RebuildTree();
  controls.Redraw();
  ui.UpdateAllViews();
}

void CTesselDoc::SelectChannelInTree(int item, bool checked) {
  if (baseStations.empty()) return;
  const bool root = item < 0;
  if (!root && !ValidStation(*this, item)) return;

  auto rebuildCoverage = [&](int s) { RebuildStationCoverage(s); };

  // Path modes analyse one channel: the root is rejected and every other station is deselected.
  if (AnyPathMode()) {
    if (root) {
      ui.ShowMessage("Please select individual channel to analyze the measurement data.", "Invalid Selection.",
                     MsgIcon::Error);
      return;
    }
    for (size_t i = 0; i < baseStations.size(); ++i)
      if (int(i) != item) baseStations[i].isSelected = 0;
  }

  if (!root) {
    CAPInfo& bs = baseStations[size_t(item)];
    bs.isSelected = checked ? 1 : 0;
    // Unchecking leaves no selected index (-1).
    panel.selectedBsIndex = checked ? item : -1;
    analysedChannel = panel.selectedBsIndex;
    if (checked && resultsValid) {
      if (bs.points.size() >= kMinimumCoveragePoints) {
        rebuildCoverage(item);
      } else {
        ui.ShowMessage(
            PrintfText("No enough averaged points for this Channel:\n\n N,\t Freq.\n %d, %f\n\n N: Number of Points",
                       int(bs.points.size()), bs.frequencyMHz),
            "Invalid Channel", MsgIcon::Information);
      }
    }
  } else {
    for (auto& bs : baseStations) bs.isSelected = checked ? 1 : 0;
    // Index 0 is selected only when there are two or more stations and they were checked. A lone
    // station gives -1.
    panel.selectedBsIndex = baseStations.size() >= 2 && baseStations[0].isSelected ? 0 : -1;
    if (resultsValid) {
      std::string list;
      int listed = 0;
      for (size_t i = 0; i < baseStations.size(); ++i) {
        const CAPInfo& bs = baseStations[i];
        if (!bs.isSelected) continue;
        if (bs.points.size() >= kMinimumCoveragePoints) {
          rebuildCoverage(int(i));
        } else {
          // Stations that are too small are listed one per line; the message below is worded for
          // one or for several.
          list += PrintfText("% d, %5.4f MHz\n", int(bs.points.size()), bs.frequencyMHz);
          ++listed;
        }
      }
      if (listed == 1) {
        ui.ShowMessage("No enough averaged points for this Channels: \n\n N,\tFreq.\n " + list +
                           " \n\n N: Number of Points ",
                       "Invalid Channel", MsgIcon::Information);
      } else if (listed > 1) {
        ui.ShowMessage("No enough averaged points for these Channels: \n\n N,\tFreq.\n " + list +
                           " \n\n N: Number of Points",
                       "Invalid Channel", MsgIcon::Information);
      }
    }
  }

  // A selection change drops the ready coverage. Channel coverage is shown again only when no path
  // mode is on.
  if (coverageReady) {
    if (!AnyPathMode()) showChannelCoverage = 1;
    showCellRadius = 0;
    coverageReady = 0;
  }

  FitWorldWindow(*this, 0, 0, false);
  if (resultsValid) {
    double w = 0;
    double h = 0;
    DataBoxMetres(*this, w, h);
    // Grid sizes only from usable cell sizes; anything else leaves them as they were.
    auto cells = [](double length, double cell, int32_t& target) {
      if (!(cell > 0)) return;
      const double n = length / cell;
      if (n >= 0 && n < 2147483647.0) target = int32_t(n);
    };
    // Rows come from the width with gridCellB, and columns from the height with gridCellA.
    cells(w / metresPerUnit, gridCellB, gridRows);
    cells(h / metresPerUnit, gridCellA, gridCols);
    CRunPanelSettings settings;
    settings.resolutions = GpsResolutionSettings(*this, w, h);
    ApplyPanelSettings(settings);
  }

  analysedChannel = panel.selectedBsIndex;
  ui.ControlPanel().Redraw();
  ui.UpdateAllViews();
}

// The bounds are inclusive. The split is refused when no reading, or every reading, lies inside
// the rectangle.
bool CTesselDoc::SplitStationByRectangle(int station, double yMax, double yMin, double xMin, double xMax) {
  if (!ValidStation(*this, station)) return false;
  const auto& readings = baseStations[size_t(station)].rawReadings;
  std::vector<bool> inside(readings.size());
  size_t in = 0;
  for (size_t k = 0; k < readings.size(); ++k) {
    const CData& r = readings[k];
    inside[k] = xMin <= r.x && r.x <= xMax && yMin <= r.y && r.y <= yMax;
    if (inside[k]) ++in;
  }
  if (in == 0 || in == readings.size()) return false;

  // Both colours are drawn before the name is asked, so the seed is saved to undo them on cancel.
  const int32_t seed = colourSeed;
  const COLORREF keptColour = NextStationColour(*this);
  const COLORREF newColour = NextStationColour(*this);
  auto name = ui.AskName("");
  if (!name) {
    colourSeed = seed;  // cancelled: nothing changes, not even the colour wheel
    return false;
  }
  SplitStationReadings(*this, station, inside, *name, keptColour, newColour);
  IControlPanel& controls = ui.ControlPanel();
  controls.RebuildTreeIcons();
  controls.RebuildTree();
  ui.UpdateAllViews();
  return true;
}

bool CTesselDoc::RecalculateStation(int station) { return FinishStationRefit(RefitMovedStation(station)); }

// Returns kRefitNotDone, without showing progress, for an invalid index or fewer than 21 points.
int CTesselDoc::RefitMovedStation(int station) {
  if (!ValidStation(*this, station)) return kRefitNotDone;
  if (channels.size() < baseStations.size()) channels.resize(baseStations.size());
  CAPInfo& bs = baseStations[size_t(station)];
  if (bs.points.size() < kMinimumCoveragePoints) return kRefitNotDone;

  IProgress& progress = ui.GraphProgress();
  progress.ResetCancelled();
  progress.SetPosition(0);
  progress.Show();
  progress.SetText("Re-Calculating...");

  const CModelFit fit = FitStationModel(*this, bs, bs.position);
  // The mean level is stored even when the position is then refused.
  meanLevelDbm = fit.meanLevel;
  // A position that gives no falling model is refused: the station goes back.
  if (!(fit.slope < -10)) {
    progress.Hide();
    bs.position = lastGoodPosition;
    FitWorldWindow(*this, 0, 0, false);
    return kRefitRefused;
  }
  lastGoodPosition = bs.position;
  bs.pathLossSlopeDb = fit.slope;
  bs.pathLossInterceptDb = fit.intercept;
  bs.shadowingSigmaDb = fit.sigma;
  progress.SetPosition(20);

  // The grid is rebuilt over the station's own size; a station without a grid has none
  // to rebuild.
  if (bs.gridRows > 0 && bs.gridCols > 0) {
    {
      // The project's grid size stands in for the station's during the build; it comes
      // back however the build ends.
      CRestoreOnExit keepRows(gridRows, bs.gridRows);
      CRestoreOnExit keepCols(gridCols, bs.gridCols);
      BuildGpsStationGrid(*this, station, bs.position);
    }
    progress.SetPosition(50);
    if (StationGridBuilt(*this, station)) {
      CAPInfo& moved = baseStations[size_t(station)];
      // GPS data gets its bitmap first. A non-empty work grid is then copied into the channel's
      // gridValues.
      if (dataKind == kDataGps) BuildStationBitmap(*this, station, treeColourMode ? groupColour : moved.colour);
      if (!moved.workValues.empty()) channels[size_t(station)].gridValues = moved.workValues;
      const COLORREF own = moved.colour;
      // As in the tree rebuild, group mode swaps in the group colour only while the levels are
      // built.
      if (treeColourMode) moved.colour = groupColour;
      BuildLevelColours(*this, station);
      BuildStationLevels(*this, station);
      baseStations[size_t(station)].colour = own;
    }
  }
  progress.SetPosition(100);
  progress.Hide();
  FitWorldWindow(*this, 0, 0, false);
  showChannelCoverage = 1;
  return kRefitDone;
}

// A refused fit shows a message and returns false. A refit that was not done returns false
// silently. A successful one clears the shown reliability results when that section is open.
bool CTesselDoc::FinishStationRefit(int result) {
  if (result == kRefitRefused) {
    ui.ShowMessage("This BS position results in wrong progation parameters.", "Invalid Position", MsgIcon::Error,
                   MsgButtons::OkCancel);
    ui.UpdateAllViews();
    return false;
  }
  if (result != kRefitDone) return false;
  if (panel.reliabilityExpanded) ui.ControlPanel().ClearReliabilityResults();
  ui.UpdateAllViews();
  return true;
}
