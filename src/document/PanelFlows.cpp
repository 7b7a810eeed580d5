// The control panel's commands that change the display: the colour-path modes with their
// range dialogs, the contour options, the transparency and the tree's icon commands.
#include <cmath>
#include <cstdio>

#include "analysis/Regression.h"
#include "analysis/Reliability.h"
#include "analysis/StationGrids.h"
#include "document/TesselDoc.h"
#include "model/NumberText.h"
#include "model/Transparency.h"

namespace {

// The range dialogs' boxes show their values as whole numbers.
constexpr const char* kRangeBox = "%3.0f";

// The box shows its value rounded, so a box the user left as it was keeps the exact value;
// a box that holds no number keeps it too.
void ReadBack(const std::string& typed, const std::string& shown, double& value, double scale = 1.0) {
  // The box shows a rounded value, so untouched text must not overwrite the exact one: 12.6 shows
  // as " 13" and stays 12.6 if the box is left alone. A scale of 100 turns a typed percent back
  // into a fraction, so typing 95 stores 0.95.
  if (typed == shown) return;
  const std::optional<double> v = ParseNumber(typed);
  if (!v) return;
  value = *v / scale;
}

// True as soon as one base station is selected; an empty station list gives false.
bool AnySelected(const CTesselData& d) {
  for (const CAPInfo& bs : d.baseStations)
    if (bs.isSelected) return true;
  return false;
}

}  // namespace

// Each button id chooses a mode flag by its position in ids, so 262 drives pathModeColour and 266
// drives pathModeAveraged. An id that is not listed changes nothing.
void CTesselDoc::ColourPathCommand(int buttonId, bool checked) {
  // These two arrays are read in pairs by index and must keep the same order.
  int32_t* modes[] = {&pathModeColour, &pathModeAveraged, &pathModePoints, &pathModeReliability, &pathModeMargin};
  const int ids[] = {262, 266, 263, 264, 265};
  int own = -1;
  for (int k = 0; k < 5; ++k)
    if (ids[k] == buttonId) own = k;
  if (own < 0) return;
  // The modes exclude each other: only the pressed button's flag can be 1, and only while it is
  // checked, so unchecking leaves every mode off.
  for (int k = 0; k < 5; ++k) *modes[k] = k == own && checked ? 1 : 0;
  IControlPanel& controls = ui.ControlPanel();
  controls.Redraw();
  // With no stations, or on uncheck, the channel coverage is shown instead of the path legend.
  if (checked && !baseStations.empty()) {
    showLegend = 1;
    showChannelCoverage = 0;
    controls.EnableButton(PanelButton::LineWidth, true);
    switch (buttonId) {
      case 262:
      case 266:
        // The colour and averaged modes take their range from the panel's power slider and open no
        // dialog.
        powerRangeMinDbm = panel.powerRangeLow;
        powerRangeMaxDbm = panel.powerRangeHigh;
        break;
      case 263: {
        // The dialog's boxes are max, then min, then a third; the points mode leaves the third box
        // empty.
        const CRangeTexts shown{FormatNumber(kRangeBox, pointsRangeMax), FormatNumber(kRangeBox, pointsRangeMin), ""};
        CRangeTexts texts = shown;
        if (ui.RunRangeDialog(507, texts)) {
          ReadBack(texts.maxText, shown.maxText, pointsRangeMax);
          ReadBack(texts.minText, shown.minText, pointsRangeMin);
        }
        break;
      }
      case 264: {
        // Reliability limits are stored as fractions and shown as percent: 0.9 shows as " 90".
        const CRangeTexts shown{FormatNumber(kRangeBox, reliabilityRangeMax * 100),
                                FormatNumber(kRangeBox, reliabilityRangeMin * 100),
                                FormatNumber(kRangeBox, reliabilityVariationDb)};
        CRangeTexts texts = shown;
        if (ui.RunRangeDialog(508, texts)) {
          ReadBack(texts.maxText, shown.maxText, reliabilityRangeMax, 100);
          ReadBack(texts.minText, shown.minText, reliabilityRangeMin, 100);
          ReadBack(texts.thirdText, shown.thirdText, reliabilityVariationDb);
        }
        // Point reliability is recomputed for every station even when the dialog is cancelled, so
        // it always follows the current range and variation.
        for (size_t s = 0; s < baseStations.size(); ++s) ComputePointReliability(*this, int(s));
        break;
      }
      case 265: {
        const CRangeTexts shown{FormatNumber(kRangeBox, marginRangeMaxDb), FormatNumber(kRangeBox, marginRangeMinDb),
                                FormatNumber(kRangeBox, marginReliability * 100)};
        CRangeTexts texts = shown;
        if (ui.RunRangeDialog(509, texts)) {
          ReadBack(texts.maxText, shown.maxText, marginRangeMaxDb);
          ReadBack(texts.minText, shown.minText, marginRangeMinDb);
          ReadBack(texts.thirdText, shown.thirdText, marginReliability, 100);
        }
        // k is sqrt(2) times the inverse error function of the reliability: 0.9 gives erfinv of
        // about 1.163 and k of about 1.645.
        const double k = 1.414 * InverseErf(marginReliability);
        for (size_t s = 0; s < baseStations.size(); ++s) ComputePointVariation(*this, int(s), k);
        break;
      }
      default: break;
    }
    // The warning comes after the dialog, so the ranges are stored even when no channel is
    // selected.
    if (!AnySelected(*this))
      ui.ShowMessage("Please select the channels", "No Channel Selected", MsgIcon::Information);
  } else {
    showChannelCoverage = 1;
  }
  // Any change of mode drops the ready coverage, so ContourRangeReleased returns false until
  // coverageReady is set again.
  coverageReady = 0;
  ui.UpdateAllViews();
}

// Sets both the slider's bounds and its range to the same pair, so the thumbs start at the two
// ends.
void CTesselDoc::ShowContourRange(int low, int high) {
  IControlPanel& controls = ui.ControlPanel();
  panel.contourLevelLow = low;
  panel.contourLevelHigh = high;
  controls.SetContourBounds(low, high);
  controls.SetContourRange(low, high);
}

// Checked shows power contours over the current power range. Unchecked shows overlap counts from 1
// to 10.
void CTesselDoc::MultipleContoursCommand(bool checked) {
  showMultipleContours = 1;
  showCoverageOverlay = 0;
  coverageVariant = 0;
  showCellRadius = 0;
  if (checked) {
    coverageKind = kCoveragePower;
    ShowContourRange(int(powerRangeMinDbm), int(powerRangeMaxDbm));
  } else {
    coverageKind = kCoverageOverlap;
    ShowContourRange(1, 10);
  }
  ui.ControlPanel().Redraw();
  ui.UpdateAllViews();
}

// Mirrors MultipleContoursCommand with the check reversed: checked selects the overlap counts.
void CTesselDoc::CoverageOverlayCommand(bool checked) {
  showCoverageOverlay = 0;
  showMultipleContours = 1;
  coverageVariant = checked ? 1 : 0;
  if (checked) {
    coverageKind = kCoverageOverlap;
    ShowContourRange(1, 10);
  } else {
    coverageKind = kCoveragePower;
    ShowContourRange(int(powerRangeMinDbm), int(powerRangeMaxDbm));
  }
  ui.ControlPanel().Redraw();
  ui.UpdateAllViews();
}

// Thumb 1 extracts at the low level into the first area list, and thumb 2 at the high level into
// the second. Any other thumb, or coverage that is not ready, is refused.
bool CTesselDoc::ContourRangeReleased(int low, int high, int thumb) {
  if (!coverageReady || (thumb != 1 && thumb != 2)) return false;
  const double level = thumb == 1 ? low : high;
  panel.contourLevelLow = low;
  panel.contourLevelHigh = high;
  showCoverageOverlay = 1;
  showMultipleContours = 0;
  showChannelCoverage = 0;
  showCellRadius = 0;
  // The grid of the kind shown; a grid shorter than its size has nothing to extract.
  const int rows = gridRows;
  const int cols = gridCols;
  // Zero when either dimension is not positive, and then no extraction runs.
  const size_t cells = rows > 0 && cols > 0 ? size_t(rows) * size_t(cols) : 0;
  std::vector<double> grid;
  std::vector<CData_Area>* first = nullptr;
  std::vector<CData_Area>* second = nullptr;
  switch (coverageKind) {
    case kCoveragePower:
      grid = gridLevels;
      first = &powerAreas1;
      second = &powerAreas2;
      break;
    case kCoverageSnr:
      grid = gridSnr;
      first = &snrAreas1;
      second = &snrAreas2;
      break;
    case kCoverageOverlap:
      // Overlap counts become doubles raised by 0.01, so 3 becomes 3.01.
      for (int32_t n : gridOverlap) grid.push_back(n + 0.01);
      first = &overlapAreas1;
      second = &overlapAreas2;
      break;
    default: break;
  }
  std::vector<CData_Area> areas;
  // A grid longer than rows*cols is trimmed to that size before extraction.
  if (first && cells > 0 && grid.size() >= cells) {
    grid.resize(cells);
    const std::vector<double> xs = LinSpace(dataOrigin.x, dataOrigin.x + dataExtent.x, rows);
    const std::vector<double> ys = LinSpace(dataOrigin.y, dataOrigin.y + dataExtent.y, cols);
    // ExtractAreas writes into workAreas3, so the work lists are cleared before the call and again
    // after the result is moved out.
    workAreas3.clear();
    workPositions2.clear();
    ExtractAreas(*this, grid, rows, cols, xs, ys, level);
    areas = std::move(workAreas3);
    workAreas3.clear();
    workPositions2.clear();
  }
  // An unknown kind leaves both lists alone. Otherwise the thumb's list is replaced, even by an
  // empty one when nothing was extracted.
  if (first) (thumb == 1 ? *first : *second) = std::move(areas);
  ui.ControlPanel().Redraw();
  ui.UpdateAllViews();
  return true;
}

void CTesselDoc::TransparencyReleased(int low, int high, int thumb) {
  // Any thumb other than 1 or 2 is ignored.
  const int percent = thumb == 1 ? low : thumb == 2 ? high : -1;
  if (percent < 0) return;
  // The control shows the alpha in whole percent: releasing it where it stood keeps the
  // alpha instead of rounding it down a little every time.
  if (percent != AlphaPercent(overlayAlpha)) overlayAlpha = PercentAlpha(percent);
  ui.UpdateAllViews();
}

// A station of -1 means every station. Only selected stations with more than 20 points are
// rebuilt.
void CTesselDoc::RebuildTreeColourPictures(int station) {
  if (!resultsValid) return;
  for (size_t s = 0; s < baseStations.size(); ++s) {
    if (station >= 0 && int(s) != station) continue;
    CAPInfo& bs = baseStations[s];
    if (bs.points.size() <= 20 || !bs.isSelected) continue;
    // The group colour stands in for the station's own while its picture is built.
    const COLORREF own = bs.colour;
    if (treeColourMode == 1) bs.colour = groupColour;
    RebuildStationCoverage(int(s));
    // The colour is restored by index once the rebuild is done.
    baseStations[s].colour = own;
  }
}

void CTesselDoc::AfterTreeColourChange() {
  ui.ControlPanel().Redraw();
  if (coverageReady) {
    showChannelCoverage = 1;
    showCellRadius = 0;
    coverageReady = 0;
  }
  ui.UpdateAllViews();
}

void CTesselDoc::TreeIconClicked(int item) {
  // A negative item, the tree's root, switches to the group colour; any station icon switches back
  // to each station's own colour.
  treeColourMode = item < 0 ? 1 : 0;
  RebuildTreeColourPictures(-1);
  AfterTreeColourChange();
  ui.ControlPanel().RebuildTreeIcons();
}

void CTesselDoc::TreeIconRightClicked(int item) {
  // A station's colour can be picked only in per-station mode, and the group colour only from the
  // root in group mode. Any other click just runs the refresh below.
  if (item >= 0 && size_t(item) < baseStations.size() && treeColourMode == 0) {
    if (auto colour = ui.AskColour(baseStations[size_t(item)].colour)) {
      baseStations[size_t(item)].colour = *colour;
      ui.ControlPanel().RebuildTreeIcons();
      RebuildTreeColourPictures(item);
    }
  } else if (item < 0 && treeColourMode == 1) {
    if (auto colour = ui.AskColour(groupColour)) {
      groupColour = *colour;
      ui.ControlPanel().RebuildTreeIcons();
      RebuildTreeColourPictures(-1);
    }
  }
  AfterTreeColourChange();
}
