/*
 * Turns the selected stations' survey data into combined coverage over a node grid, in a GPS and a
 * CSD variant. Each variant checks which selected stations have enough points, sizes the grid to
 * 50 to 400 nodes per axis (or none in the CSD variant), and runs the per-row node evaluation on
 * worker threads. The GPS variant then shades power, SNR and overlap bitmaps and builds contours
 * and areas for each kind. The CSD variant keeps the best level per node and builds its contours
 * through BuildCombinedLevels. Extraction goes through the document's shared work lists, so each
 * kind is copied out of them before the next begins. A cancel unwinds as CCancelException and
 * clears partial results.
 */
#include "analysis/CombinedCoverage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <thread>

#include "analysis/Colours.h"
#include "analysis/CoverageNodeLoop.h"
#include "analysis/NodeBox.h"
#include "analysis/VectorState.h"
#include "analysis/NearestPoints.h"
#include "analysis/Regression.h"
#include "analysis/StationGrids.h"
#include "mapping/GroundDistance.h"
#include "mapping/WorldWindow.h"
#include "model/NumberText.h"
#include "model/Transparency.h"

using namespace coverageloop;

namespace {

// ---- Text helpers ----------------------------------------------------------------------

// Station names may hold any character, so they are spliced in rather than formatted.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  // Only the first match is replaced, and the inserted text is not scanned again, so a '%' or '%s'
  // inside a station name stays as written.
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// Maps NaN to 0 and clamps to ±1e9 before converting, so a huge or undefined value never reaches
// the int conversion; the conversion truncates toward zero, so -15.7 gives -15.
int TruncInt(double v) {
  if (std::isnan(v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return int(v);
}

// 0x00RRGGBB (how colourScaleA is written) to a colour with red in the lowest byte.
COLORREF FromRgbWord(COLORREF rgb) { return MakeRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

// Empties the scratch lists that the extractions fill, so the next extraction starts from nothing
// instead of appending to the previous kind's geometry.
void ClearWorkLists(CTesselData& doc) {
  for (auto* list : {&doc.workAreas1, &doc.workAreas2, &doc.workAreas3}) list->clear();
  for (auto* list : {&doc.workContours, &doc.workContours2}) list->clear();
  for (auto* list : {&doc.workPositions1, &doc.workPositions2, &doc.workPositions3}) list->clear();
}

// Empties the stored geometry of all three kinds (power, SNR, overlap), both before a run and
// after a cancelled one, so no stale kind survives.
void ClearKindLists(CTesselData& doc) {
  for (auto* list : {&doc.powerAreas1, &doc.powerAreas2, &doc.powerAreas3, &doc.snrAreas1, &doc.snrAreas2,
                     &doc.snrAreas3, &doc.overlapAreas1, &doc.overlapAreas2, &doc.overlapAreas3})
    list->clear();
  for (auto* list : {&doc.powerContours, &doc.snrContours, &doc.overlapContours}) list->clear();
  for (auto* list : {&doc.powerPositions1, &doc.powerPositions2, &doc.snrPositions1, &doc.snrPositions2,
                     &doc.overlapPositions1, &doc.overlapPositions2})
    list->clear();
}

// ---- Geometry of one coverage kind --------------------------------------------------------------

struct CKindLists {
  // These are references to one kind's stored lists. The brace initialisers at the call sites
  // follow this field order, so reordering the fields would silently swap lists.
  std::vector<CData_Area>& areas1;
  std::vector<CData_Area>& areas2;
  std::vector<CData_Contour>& contours;
  std::vector<CData_Pos>& positions1;
  std::vector<CData_Area>& areas3;
  std::vector<CData_Pos>& positions2;
};

// For each of the ten lower level edges, extracts contours and areas into the work lists, which
// keep accumulating across levels, and colours position group k from colourOf(k), read as
// 0x00RRGGBB. It then copies the accumulated geometry into the kind's lists and extracts two
// single-threshold area sets, at lowThreshold and highThreshold.
template <class ColourOf>
void BuildKindGeometry(CTesselData& doc, const std::vector<double>& grid, const std::vector<double>& xs,
                       const std::vector<double>& ys, const std::vector<double>& levels, const ColourOf& colourOf,
                       double lowThreshold, double highThreshold, CKindLists lists) {
  ClearWorkLists(doc);
  const int rows = doc.gridRows;
  const int cols = doc.gridCols;
  for (size_t k = 0; k < 10; ++k) {
    ExtractContours(doc, grid, rows, cols, xs, ys, levels[k]);
    ExtractAreas(doc, grid, rows, cols, xs, ys, levels[k]);
    const COLORREF rgb = colourOf(k);
    for (auto* groups : {&doc.workPositions1, &doc.workPositions2}) {
      CData_Pos& group = (*groups)[k];
      group.red = int((rgb >> 16) & 0xFF);
      group.green = int((rgb >> 8) & 0xFF);
      group.blue = int(rgb & 0xFF);
    }
  }
  lists.positions1 = doc.workPositions1;
  lists.contours = doc.workContours;
  lists.positions2 = doc.workPositions2;
  lists.areas3 = doc.workAreas3;
  // The level areas have just been copied out. Clearing now lets each threshold extraction start
  // from an empty list, and each result is copied before the next clear.
  doc.workAreas3.clear();
  ExtractAreas(doc, grid, rows, cols, xs, ys, lowThreshold);
  lists.areas1 = doc.workAreas3;
  doc.workAreas3.clear();
  ExtractAreas(doc, grid, rows, cols, xs, ys, highThreshold);
  lists.areas2 = doc.workAreas3;
}

void ThrowIfCancelled(IProgress& progress) {
  if (progress.IsCancelled()) throw CCancelException();
}

// Whose threshold is below the shading range: white in the four level bitmaps.
std::shared_ptr<CRaster> LevelBitmap(const std::vector<double>& values, const std::vector<double>& best, int rows,
                                     int cols, const std::vector<COLORREF>& colours, double bottom, double top) {
  // Shades the values between bottom and top with the given node colours; an empty raster (no
  // grid) is returned untouched.
  auto raster = std::make_shared<CRaster>(ShadeGrid(values, rows, cols, colours, bottom, top));
  if (raster->Empty()) return raster;
  // Blanking tests the best level rather than the values, so the SNR bitmaps lose the same nodes
  // as the power bitmaps. The raster's columns run opposite to the grid's, hence cols - 1 - j.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (best[size_t(i) * size_t(cols) + size_t(j)] <= -120) raster->At(i, cols - 1 - j) = kWhite;
  return raster;
}

}  // namespace

// Planar data divides the stored extents by metresPerUnit. Geographic data measures ground
// distance from dataOrigin, along the origin's latitude for the width and along its longitude for
// the height.
void DataBoxSize(const CTesselData& doc, double& width, double& height) {
  const CDataGeo& o = doc.dataOrigin;
  const CDataGeo& e = doc.dataExtent;
  if (doc.planarPositions) {
    width = e.x / doc.metresPerUnit;
    height = e.y / doc.metresPerUnit;
  } else {
    width = GroundDistance(o.y, o.x, o.y, o.x + e.x) / doc.metresPerUnit;
    height = GroundDistance(o.y, o.x, o.y + e.y, o.x) / doc.metresPerUnit;
  }
}

// Snaps both ends to tens by truncating toward zero, then drops the bottom one more step. For
// example, minSnr -3 and maxSnr 37 give bottom -10 and top 30, and minSnr -13 gives bottom -20.
void SnrContourRange(double minSnr, double maxSnr, int& bottom, int& top) {
  top = TruncInt(maxSnr / 10) * 10;
  bottom = TruncInt(minSnr / 10) * 10 - 10;
}

void SizeCombinedGrid(CTesselData& doc, ICoveragePanel& panel, bool csdVariant) {
  double width = 0;
  double height = 0;
  DataBoxSize(doc, width, height);
  // The node count is length / cell, truncated. A count of 50 to 400 keeps the cell; fewer forces
  // 50 nodes and more forces 400, with the cell rewritten to fit. Length 20 with cell 1 gives 20
  // nodes, raised to 50 with cell 0.4; cell 0.01 gives 2000, cut to 400 with cell 0.05. The panel
  // always gets the allowed range length / 400 to length / 50.
  auto axis = [&](char name, double length, double& cell) {
    // A cell size that is not a positive number counts as no cells at all.
    double q = cell > 0 ? length / cell : 0;
    if (!(q >= 0)) q = 0;
    int n = q > 1e6 ? 1000000 : int(q);
    const std::string caption = doc.UnitCaption(name);
    if (n >= 50 && n <= 400) {
      panel.SetResolution(name, cell, length / 400, length / 50, caption);
    } else if (n < 50 && (n > 0 || !csdVariant)) {
      n = 50;
      cell = length / 50;
      panel.SetResolution(name, length / 50, length / 400, length / 50, caption);
    } else if (n > 400) {
      n = 400;
      cell = length / 400;
      panel.SetResolution(name, length / 400, length / 400, length / 50, caption);
    }
    return n;
  };
  // Rows run along the width (X, gridCellB) and columns along the height (Y, gridCellA); the node
  // coordinates built later follow the same pairing.
  int rows = axis('X', width, doc.gridCellB);
  int cols = axis('Y', height, doc.gridCellA);
  if (csdVariant && (rows == 0 || cols == 0)) rows = cols = 0;
  doc.gridRows = rows;
  doc.gridCols = cols;
}

// Evaluates only rows [rowBegin, rowEnd), clamped to the grid, with no progress reporting. It uses
// the same setup value 21 as ComputeGpsCoverage, so its nodes match that run's. Although out is
// sized for the whole grid, nothing is written when the grid does not fit.
void EvaluateGpsRows(const CTesselData& doc, const CCoverageOptions& options, int rowBegin, int rowEnd,
                     CGpsNodeValues& out) {
  const CGridSetup setup = MakeSetup(doc, options.search, 21);
  if (!GridFits(setup)) return;
  SizeNodeValues(out, size_t(setup.rows) * size_t(setup.cols));
  rowBegin = std::max(rowBegin, 0);
  rowEnd = std::min(rowEnd, setup.rows);
  RunRows(setup, rowBegin, rowEnd, ThreadCount(options, setup, rowEnd - rowBegin), nullptr, 0, 0,
          [&](int i, CNodeSearch& search, const CCancelCheck& cancelled) {
            return EvaluateGpsRow(setup, search, search.row, i, out, cancelled);
          });
}

// Returns 0 once all GPS results are built, and 1 when no selected station qualifies or the run is
// cancelled.
int ComputeGpsCoverage(CTesselData& doc, IProgress& progress, IFeedback& feedback, ICoveragePanel& panel,
                       const CCoverageOptions& options) {
  // Worker threads start with their creator's vector registers (see VectorState.h).
  ClearUpperVectorState();
  // Saved because showLegend is forced off during the run and must come back if the run fails.
  const int32_t legendBefore = doc.showLegend;
  try {
    progress.ResetCancelled();
    progress.SetPosition(0);
    progress.Show();
    progress.SetText("Beginning Data Processing...");
    ClearWorkLists(doc);
    ClearKindLists(doc);
    doc.showLegend = 0;

    // Eligibility.
    bool anyEligible = false;
    int listed = 0;
    std::string list;
    // A selected station needs more than 20 points. The rest are listed by frequency (with the
    // name too unless mergeData is set), so the user can choose to drop them.
    for (const CAPInfo& bs : doc.baseStations) {
      if (!bs.isSelected) continue;
      if (bs.points.size() > 20) {
        anyEligible = true;
        continue;
      }
      ++listed;
      list += doc.mergeData ? FormatNumber("%f \n", bs.frequencyMHz)
                            : ReplaceFirst(FormatNumber("%f: %%s \n", bs.frequencyMHz), "%s", bs.name);
    }
    if (!anyEligible) {
      progress.Hide();
      doc.hasResults = 0;
      doc.coverageReady = 0;
      doc.showLegend = legendBefore;
      feedback.ShowMessage("Please Select Valid Channel!", "No Valid Channel", MsgIcon::Information);
      return 1;
    }
    if (listed > 0) {
      const char* question =
          listed == 1 ? "No enough points for the following channel: \n %s \n Remove it in the processing?"
                      : "No enough points for the following channels: \n %s \n Remove them in the processing?";
      // On Yes the short stations are deselected and the tree is rebuilt; on No they stay
      // selected.
      if (feedback.ShowMessage(ReplaceFirst(question, "%s", list), "Invalid Channel", MsgIcon::Information,
                               MsgButtons::YesNo) == MsgAnswer::Yes) {
        for (CAPInfo& bs : doc.baseStations)
          if (bs.isSelected && bs.points.size() <= 20) bs.isSelected = 0;
        panel.RebuildTree();
      }
    }

    FitWorldWindow(doc, 0, 0, false);
    progress.SetText("Calculating Coverage...");
    SizeCombinedGrid(doc, panel, false);
    const int rows = doc.gridRows;
    const int cols = doc.gridCols;

    // The node loop.
    const CGridSetup setup = MakeSetup(doc, options.search, 21);
    CGpsNodeValues nodes;
    // When the grid does not fit, nodes stay empty, so the ranges below keep their seeds and the
    // bitmaps and grids are built from empty vectors.
    if (GridFits(setup)) {
      SizeNodeValues(nodes, size_t(rows) * size_t(cols));
      progress.SetPosition(5);
      // Row evaluation maps onto progress 5 to 70. An unfinished run means a cancel and goes
      // through the same cleanup as one.
      const bool finished = RunRows(setup, 0, rows, ThreadCount(options, setup, rows), &progress, 5, 70,
                                    [&](int i, CNodeSearch& search, const CCancelCheck& cancelled) {
                                      return EvaluateGpsRow(setup, search, search.row, i, nodes, cancelled);
                                    });
      if (!finished) throw CCancelException();
    }
    // Only covered nodes widen these ranges. Both start at lastMeanLevelDbm, so with no covered
    // node the SNR range collapses to that single value.
    double minLevel = doc.lastMeanLevelDbm, maxLevel = doc.lastMeanLevelDbm;
    double minSnr = doc.lastMeanLevelDbm, maxSnr = doc.lastMeanLevelDbm;
    for (size_t at = 0; at < nodes.covered.size(); ++at) {
      if (!nodes.covered[at]) continue;
      minLevel = std::min(minLevel, nodes.best[at]);
      maxLevel = std::max(maxLevel, nodes.best[at]);
      minSnr = std::min(minSnr, nodes.snr[at]);
      maxSnr = std::max(maxSnr, nodes.snr[at]);
    }

    // Power shading follows the panel's chosen range, while SNR shading uses the range found in
    // the data.
    const double powerBottom = doc.panel.powerRangeLow;
    const double powerTop = doc.panel.powerRangeHigh;
    doc.powerRangeMinDbm = powerBottom;
    doc.powerRangeMaxDbm = powerTop;
    doc.snrRangeMinDb = minSnr;
    doc.snrRangeMaxDb = maxSnr;

    // Bitmaps and the stored grids.
    progress.SetPosition(70);
    // Power and SNR are each shaded twice, once with the best-station node colours and once with
    // the mixed ones, and all four bitmaps blank the same nodes by their best level.
    doc.coverageBitmaps[kBitmapPower] =
        LevelBitmap(nodes.best, nodes.best, rows, cols, nodes.bestColours, powerBottom, powerTop);
    doc.coverageBitmaps[kBitmapPowerAlt] =
        LevelBitmap(nodes.best, nodes.best, rows, cols, nodes.mixedColours, powerBottom, powerTop);
    doc.gridLevels = nodes.best;
    doc.gridBestColours = nodes.bestColours;
    doc.gridMixedColours = nodes.mixedColours;
    progress.SetPosition(80);
    doc.coverageBitmaps[kBitmapSnr] = LevelBitmap(nodes.snr, nodes.best, rows, cols, nodes.bestColours, minSnr, maxSnr);
    doc.coverageBitmaps[kBitmapSnrAlt] =
        LevelBitmap(nodes.snr, nodes.best, rows, cols, nodes.mixedColours, minSnr, maxSnr);
    doc.gridSnr = nodes.snr;
    progress.SetPosition(90);
    // Overlap counts are truncated, stored, and coloured by colourScaleA clamped to 0..9, so a
    // count of 12.7 becomes 12 and takes colour 9, and a negative count takes colour 0. With no
    // overlap values the raster is left unfilled.
    auto overlap = std::make_shared<CRaster>(std::max(rows, 0), std::max(cols, 0));
    doc.gridOverlap.assign(nodes.overlap.size(), 0);
    for (int i = 0; i < rows && !nodes.overlap.empty(); ++i)
      for (int j = 0; j < cols; ++j) {
        const size_t at = size_t(i) * size_t(cols) + size_t(j);
        const int count = TruncInt(nodes.overlap[at]);
        doc.gridOverlap[at] = count;
        overlap->At(i, cols - 1 - j) = FromRgbWord(doc.colourScaleA[size_t(std::clamp(count, 0, 9))]);
      }
    doc.coverageBitmaps[kBitmapOverlap] = overlap;

    // Geometry of the three kinds.
    const std::vector<double> xs = LinSpace(doc.dataOrigin.x, doc.dataOrigin.x + doc.dataExtent.x, rows);
    const std::vector<double> ys = LinSpace(doc.dataOrigin.y, doc.dataOrigin.y + doc.dataExtent.y, cols);
    {
      // The power range is snapped to integers and floored at -120. Its eleven edges split it into
      // ten bands, and only the ten lower edges become levels: a range of -120 to -20 gives levels
      // -120, -110, ..., -30, with threshold areas at -120 and -20.
      const int top = TruncInt(powerTop);
      const int bottom = std::max(TruncInt(powerBottom), -120);
      doc.powerRangeMaxDbm = top;
      doc.powerRangeMinDbm = bottom;
      BuildKindGeometry(doc, doc.gridLevels, xs, ys, LinSpace(bottom, top, 11),
                        [&](size_t k) { return doc.colourScaleA[k]; }, bottom, top,
                        {doc.powerAreas1, doc.powerAreas2, doc.powerContours, doc.powerPositions1, doc.powerAreas3,
                         doc.powerPositions2});
    }
    ThrowIfCancelled(progress);
    {
      int bottom = 0;
      int top = 0;
      // These are the same steps as for power, using the tens-snapped SNR range, which also
      // replaces the stored SNR bounds.
      SnrContourRange(minSnr, maxSnr, bottom, top);
      doc.snrRangeMaxDb = top;
      doc.snrRangeMinDb = bottom;
      BuildKindGeometry(doc, doc.gridSnr, xs, ys, LinSpace(bottom, top, 11),
                        [&](size_t k) { return doc.colourScaleA[k]; }, bottom, top,
                        {doc.snrAreas1, doc.snrAreas2, doc.snrContours, doc.snrPositions1, doc.snrAreas3,
                         doc.snrPositions2});
    }
    ThrowIfCancelled(progress);
    {
      std::vector<double> counts(doc.gridOverlap.size());
      // Adding 0.01 lifts a count equal to a level just above it, so a node with exactly k
      // stations falls inside the area at level k. The levels run 1 to 10, and the colours run
      // from colourScaleA[9] downwards.
      for (size_t at = 0; at < counts.size(); ++at) counts[at] = doc.gridOverlap[at] + 0.01;
      std::vector<double> levels(10);
      for (size_t k = 0; k < 10; ++k) levels[k] = double(k + 1);
      BuildKindGeometry(doc, counts, xs, ys, levels, [&](size_t k) { return doc.colourScaleA[9 - k]; }, 1, 10,
                        {doc.overlapAreas1, doc.overlapAreas2, doc.overlapContours, doc.overlapPositions1,
                         doc.overlapAreas3, doc.overlapPositions2});
    }

    // Scratch is emptied now that every kind has its own copy. The display then opens on signal
    // power at alpha 192 with the legend shown.
    ClearWorkLists(doc);
    doc.coverageKind = kCoveragePower;
    panel.SetPowerRange(TruncInt(doc.powerRangeMinDbm), TruncInt(doc.powerRangeMaxDbm));
    panel.ShowSignalPower();
    progress.SetPosition(100);
    progress.Hide();
    doc.overlayAlpha = 192;
    panel.SetTransparency(AlphaPercent(192));
    doc.showChannelCoverage = 0;
    doc.showMultipleContours = 1;
    doc.showLegend = 1;
    doc.ClearPathModes();
    doc.showCoverageOverlay = 0;
    doc.resultsValid = 1;
    doc.hasResults = 1;
    doc.coverageReady = 1;
    return 0;
  } catch (const CCancelException&) {
    // A cancel from any stage can leave the kind lists half-built, so both scratch and stored
    // geometry are cleared and the legend is restored.
    progress.Hide();
    doc.hasResults = 0;
    ClearWorkLists(doc);
    ClearKindLists(doc);
    doc.showLegend = legendBefore;
    return 1;
  }
}

// Same shape as the GPS run, with three differences: a station needs at least 11 points, short
// stations are only reported rather than offered for removal, and the result keeps the best level
// per node for BuildCombinedLevels. Returns 0 on success, and 1 when no station qualifies or on
// cancel.
int ComputeCsdCoverage(CTesselData& doc, IProgress& progress, IFeedback& feedback, ICoveragePanel& panel,
                       const CCoverageOptions& options) {
  // Worker threads start with their creator's vector registers (see VectorState.h).
  ClearUpperVectorState();
  const int32_t legendBefore = doc.showLegend;
  try {
    progress.ResetCancelled();
    progress.SetPosition(40);
    progress.Show();
    progress.SetText("Start Data Processing...");
    doc.showLegend = 0;

    // Eligibility.
    bool anyEligible = false;
    int listed = 0;
    std::string list;
    for (const CAPInfo& bs : doc.baseStations) {
      if (!bs.isSelected) continue;
      if (bs.points.size() >= 11) {
        anyEligible = true;
        continue;
      }
      ++listed;
      list += doc.mergeData ? PrintfText("%d \n", int(bs.channelNumber))
                            : ReplaceFirst(PrintfText("%d: %%s \n", int(bs.channelNumber)), "%s", bs.name);
    }
    if (!anyEligible) {
      progress.Hide();
      doc.hasResults = 0;
      doc.showLegend = legendBefore;
      feedback.ShowMessage("Please Select Valid Channel!", "Invalid Channel", MsgIcon::Information);
      return 1;
    }
    if (listed > 0) {
      const char* text = listed == 1 ? "No enough points for the following channel: \n %s."
                                     : "No enough points for the following channels: \n %s.";
      feedback.ShowMessage(ReplaceFirst(text, "%s", list), "Selected Channel Information", MsgIcon::Information);
    }

    FitWorldWindow(doc, doc.graph.clientWidth, doc.graph.clientHeight, false);
    progress.SetText("Processing ...");
    // Passing true lets an axis with no whole cell stay at zero nodes, which empties the grid
    // instead of forcing 50 nodes.
    SizeCombinedGrid(doc, panel, true);
    const int rows = doc.gridRows;
    const int cols = doc.gridCols;

    // The node loop.
    doc.combinedMaxDbm = -122;
    doc.combinedMinDbm = -30;
    const CGridSetup setup = MakeSetup(doc, options.search, 11);
    CCsdNodeValues nodes;
    if (GridFits(setup)) {
      const size_t total = size_t(rows) * size_t(cols);
      nodes.best.assign(total, kCsdUncovered);
      nodes.low.assign(total, -30);
      const bool finished = RunRows(setup, 0, rows, ThreadCount(options, setup, rows), &progress, 40, 75,
                                    [&](int i, CNodeSearch& search, const CCancelCheck& cancelled) {
                                      return EvaluateCsdRow(setup, search, search.row, i, nodes, cancelled);
                                    });
      if (!finished) throw CCancelException();
    }
    // The maximum comes from each node's best level and the minimum from its low level. Uncovered
    // nodes take part with the kCsdUncovered and -30 values filled in above.
    for (size_t at = 0; at < nodes.best.size(); ++at) {
      doc.combinedMaxDbm = std::max(doc.combinedMaxDbm, nodes.best[at]);
      doc.combinedMinDbm = std::min(doc.combinedMinDbm, nodes.low[at]);
    }

    progress.SetPosition(75);
    doc.combinedValues = nodes.best;
    doc.gridLevels = nodes.best;

    // hasResults must be set before BuildCombinedLevels, which does nothing without it.
    doc.hasResults = 1;
    doc.coverageReady = 1;
    doc.showMultipleContours = 1;
    doc.powerRangeMinDbm = doc.panel.powerRangeLow;
    doc.plotMinDbm = doc.panel.powerRangeLow;
    doc.powerRangeMaxDbm = doc.panel.powerRangeHigh;
    doc.plotMaxDbm = doc.panel.powerRangeHigh;
    panel.UpdateCoverageControls();
    BuildCombinedLevels(doc);

    progress.SetPosition(100);
    progress.Hide();
    doc.ClearPathModes();
    // Unlike the GPS run, success restores the legend to its earlier state rather than switching
    // it on.
    doc.showLegend = legendBefore;
    return 0;
  } catch (const CCancelException&) {
    progress.Hide();
    doc.hasResults = 0;
    doc.showLegend = legendBefore;
    return 1;
  }
}

// Rebuilds the CSD contours and areas from combinedValues at ten levels across
// plotMinDbm..plotMaxDbm, recording each extraction's returned count per level. The eleventh edge,
// the plot maximum, is never drawn.
void BuildCombinedLevels(CTesselData& doc) {
  if (!doc.hasResults) return;
  const int rows = doc.gridRows;
  const int cols = doc.gridCols;
  // An empty grid, or one over kMaxGridNodes, gets no node coordinates, so the extractions see
  // empty xs and ys.
  const bool sized = rows > 0 && cols > 0 && (long long)rows * cols <= kMaxGridNodes;
  const std::vector<double> xs = LinSpace(doc.dataOrigin.x, doc.dataOrigin.x + doc.dataExtent.x, sized ? rows : 0);
  const std::vector<double> ys = LinSpace(doc.dataOrigin.y, doc.dataOrigin.y + doc.dataExtent.y, sized ? cols : 0);
  const std::vector<double> levels = LinSpace(doc.plotMinDbm, doc.plotMaxDbm, 11);
  // Only the scratch lists read below are cleared. The level loop accumulates into them, and the
  // totals are copied out at the end.
  doc.workAreas3.clear();
  doc.workContours.clear();
  doc.workPositions1.clear();
  doc.workPositions2.clear();
  for (size_t k = 0; k < 10; ++k) {
    doc.combinedContourCounts[k] = ExtractContours(doc, doc.combinedValues, rows, cols, xs, ys, levels[k]);
    doc.combinedAreaCounts[k] = ExtractAreas(doc, doc.combinedValues, rows, cols, xs, ys, levels[k]);
  }
  doc.combinedContours = doc.workContours;
  doc.combinedAreas = doc.workAreas3;
}
