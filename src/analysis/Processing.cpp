/*
 * Runs the two post-processing passes over every base station: averaging for all stations at once,
 * then, per station, a reset of earlier results, a point box, an optional model fit and a coverage
 * grid. Level colours and levels are built only when a grid of exactly gridRows x gridCols values
 * exists. The GPS pass searches a position for stations the user did not locate and fits each
 * station with at least 21 averaged points. The map pass fits only located stations, and grids any
 * station with 10 points and a box that is not degenerate. Both passes end by deriving the cell
 * sizes and the panel's resolution settings from the data box in metres.
 */
#include "analysis/Processing.h"

#include <algorithm>
#include <cstdio>

#include "analysis/Averaging.h"
#include "analysis/VectorState.h"
#include "analysis/Fitting.h"
#include "analysis/Placing.h"
#include "analysis/StationGrids.h"
#include "mapping/GroundDistance.h"
#include "mapping/WorldWindow.h"

namespace {

constexpr int kMinimumModelPoints = 21;  // more than 20 averaged points
// A map station with fewer averaged points gets no grid, whether or not a model was fitted.
constexpr int kMinimumCsdGridPoints = 10;
// Both sides of a station's point box must exceed this, in data units, before a map fit, and must
// reach it before a map grid is built.
constexpr double kSmallestBoxSide = 0.000001;
// Rows and columns the GPS run sets on doc before each station; the station copies them only after
// its fit.
constexpr int kGpsGridNodes = 50;

// The box of the station's averaged points into coverageOrigin/coverageExtent.
void UpdatePointBox(CAPInfo& bs) { SetStationBox(bs, bs.points); }

// The station's workValues are preferred, then its channel's gridValues; a dimension of zero or
// less, or a size that matches neither list, gives null. For example, a 50 x 50 grid needs exactly
// 2500 values.
const std::vector<double>* BuiltGrid(const CTesselData& doc, int station) {
  const CAPInfo& bs = doc.baseStations[size_t(station)];
  if (bs.gridRows <= 0 || bs.gridCols <= 0) return nullptr;
  const size_t nodes = size_t(bs.gridRows) * size_t(bs.gridCols);
  if (bs.workValues.size() == nodes) return &bs.workValues;
  const auto& channelGrid = doc.channels[size_t(station)].gridValues;
  if (channelGrid.size() == nodes) return &channelGrid;
  return nullptr;
}

// Level colours and geometry of a station whose grid was built; a station left without a
// grid claims none.
void FinishStationGrid(CTesselData& doc, int station, bool storeRange) {
  CAPInfo& bs = doc.baseStations[size_t(station)];
  const std::vector<double>* grid = BuiltGrid(doc, station);
  // Zeroing the dimensions keeps StationGridBuilt false for this station.
  if (!grid) {
    bs.gridRows = 0;
    bs.gridCols = 0;
    return;
  }
  // Only the GPS run takes the station's dBm range from the grid's smallest and largest values.
  if (storeRange && !grid->empty()) {
    auto [lo, hi] = std::minmax_element(grid->begin(), grid->end());
    bs.gridMinDbm = *lo;
    bs.gridMaxDbm = *hi;
  }
  BuildLevelColours(doc, station);
  BuildStationLevels(doc, station);
}

// Maps done out of total onto from..99 with truncating integer division. From 40 with 1 of 4 done
// gives 40 + 59*1/4 = 54; a total of zero gives 99.
int RisingPercent(int from, size_t done, size_t total) {
  if (total == 0) return 99;
  return from + int((99 - from) * done / total);
}

}  // namespace

void ClearStationResults(CTesselData& doc, int station) {
  CAPInfo& bs = doc.baseStations[size_t(station)];
  bs.pathLossSlopeDb = 0;
  bs.pathLossInterceptDb = 0;
  bs.shadowingSigmaDb = 0;
  bs.workValues.clear();
  bs.gridRows = 0;
  bs.gridCols = 0;
  bs.gridMaxDbm = -118.0;
  bs.gridMinDbm = -118.0;
  bs.coverageBitmap.reset();
  CChanInfo& ch = doc.channels[size_t(station)];
  ch.gridValues.clear();
  ch.areas.clear();
  ch.contours.clear();
  ch.levelAreaCounts.fill(0);
  ch.levelContourCounts.fill(0);
}

bool StationGridBuilt(const CTesselData& doc, int station) {
  // Indices outside either list, including a channels list shorter than baseStations, report no
  // grid instead of reading past the end.
  if (station < 0 || size_t(station) >= doc.baseStations.size() || size_t(station) >= doc.channels.size())
    return false;
  return BuiltGrid(doc, station) != nullptr;
}

void DataBoxMetres(const CTesselData& doc, double& width, double& height) {
  // Planar data takes the extent as it stands. Geographic data measures the bottom edge along
  // latitude y0 and the left edge along longitude x0.
  if (doc.planarPositions) {
    width = doc.dataExtent.x;
    height = doc.dataExtent.y;
    return;
  }
  const double y0 = doc.dataOrigin.y;
  const double x0 = doc.dataOrigin.x;
  width = GroundDistance(y0, x0, y0, x0 + doc.dataExtent.x);
  height = GroundDistance(y0, x0, y0 + doc.dataExtent.y, x0);
}

// Each axis length is turned into display units by metresPerUnit. For example, 2000 m at 1 m per
// unit gives a value and maximum of 40 and a minimum of 5.
std::vector<CResolutionSetting> GpsResolutionSettings(const CTesselData& doc, double widthMetres,
                                                      double heightMetres) {
  const double unit = doc.metresPerUnit;
  std::vector<CResolutionSetting> settings;
  for (char axis : {'X', 'Y'}) {
    const double length = (axis == 'X' ? widthMetres : heightMetres) / unit;
    CResolutionSetting r;
    r.axis = axis;
    r.value = length / 50;
    r.minimum = length / 400;
    r.maximum = length / 50;
    r.unit = doc.UnitCaption(axis);
    settings.push_back(r);
  }
  return settings;
}

CRunPanelSettings ProcessGpsStations(CTesselData& doc, IProgress& progress) {
  // Worker threads start with their creator's vector registers (see VectorState.h).
  ClearUpperVectorState();
  // Results are written by station index into channels as well, so it must be at least as long as
  // baseStations.
  if (doc.channels.size() < doc.baseStations.size()) doc.channels.resize(doc.baseStations.size());
  progress.ResetCancelled();
  progress.SetPosition(1);
  progress.Show();
  progress.SetText("Beginning Data Processing...");
  doc.workContours.clear();
  doc.workAreas3.clear();
  doc.workPositions1.clear();
  doc.workPositions2.clear();

  // For every station at once: averaging touches nothing but the station's own records.
  SpatialAverageAll(doc, 40);
  const size_t total = doc.baseStations.size();
  for (size_t s = 0; s < total; ++s) {
    const int index = int(s);
    ClearStationResults(doc, index);
    CAPInfo& bs = doc.baseStations[s];
    UpdatePointBox(bs);
    // Reset for every station before locating and fitting.
    doc.gridRows = kGpsGridNodes;
    doc.gridCols = kGpsGridNodes;
    char text[96];
    std::snprintf(text, sizeof text, "Processing %d out of %d channels....", int(s + 1), int(total));
    progress.SetText(text);
    progress.SetPosition(RisingPercent(1, s + 1, total));
    // Stations below the model threshold keep their cleared results, so no grid is finished and
    // they claim none.
    if (int(bs.points.size()) < kMinimumModelPoints) continue;
    // A position the user gave is used as it is; otherwise it is searched.
    CCandidateSearch search;
    // For a located station, search stays default-built and the fit is given null instead.
    if (!bs.isLocated) search = LocateStation(doc, index);
    const CModelFit fit = FitLocatedModel(doc, bs, bs.isLocated ? nullptr : &search);
    bs.pathLossSlopeDb = fit.slope;
    bs.pathLossInterceptDb = fit.intercept;
    bs.shadowingSigmaDb = fit.sigma;
    // The document keeps the mean level of the last station fitted.
    doc.meanLevelDbm = fit.meanLevel;
    doc.lastMeanLevelDbm = fit.meanLevel;
    bs.gridRows = doc.gridRows;
    bs.gridCols = doc.gridCols;
    BuildGpsStationGrid(doc, index, fit.modelPosition);
    FinishStationGrid(doc, index, true);
    doc.baseStations[s].isSelected = 0;
  }

  progress.SetPosition(100);
  progress.Hide();
  doc.resultsValid = 1;
  FitWorldWindow(doc, 0, 0, false);
  doc.hasResults = 0;
  doc.overlayAlpha = kProcessedOverlayAlpha;
  doc.distanceAxisLabel = doc.UnitCaption('X');

  CRunPanelSettings settings;
  settings.transparencyPercent = kProcessedTransparency;
  double w = 0;
  double h = 0;
  DataBoxMetres(doc, w, h);
  settings.resolutions = GpsResolutionSettings(doc, w, h);
  // Cell sizes follow the 1/50 default of GpsResolutionSettings: gridCellB across the width,
  // gridCellA across the height.
  doc.gridCellB = w / 50 / doc.metresPerUnit;
  doc.gridCellA = h / 50 / doc.metresPerUnit;
  return settings;
}

CRunPanelSettings ProcessMapStations(CTesselData& doc, IProgress& progress) {
  // Worker threads start with their creator's vector registers (see VectorState.h).
  ClearUpperVectorState();
  if (doc.channels.size() < doc.baseStations.size()) doc.channels.resize(doc.baseStations.size());
  progress.ResetCancelled();
  progress.SetPosition(40);
  progress.Show();
  progress.SetText("Processing data...");

  // For every station at once, as in the GPS run.
  SpatialAverageAll(doc, 10);
  const size_t total = doc.baseStations.size();
  for (size_t s = 0; s < total; ++s) {
    const int index = int(s);
    ClearStationResults(doc, index);
    progress.SetPosition(RisingPercent(40, s + 1, total));
    CAPInfo& bs = doc.baseStations[s];
    // Stations without averaged points keep their cleared results and get no box.
    if (bs.points.empty()) continue;
    UpdatePointBox(bs);
    const double height = bs.coverageExtent.y;
    const double width = bs.coverageExtent.x;
    // Only a position the user gave carries a model on a map.
    bool plausible = false;
    // A fit needs a user-given position, at least 21 points and both box sides above the
    // threshold; otherwise the grid step is told the model is not plausible.
    if (bs.isLocated && int(bs.points.size()) >= kMinimumModelPoints && height > kSmallestBoxSide &&
        width > kSmallestBoxSide) {
      const CModelFit fit = FitStationModel(doc, bs, bs.position);
      bs.pathLossSlopeDb = fit.slope;
      bs.pathLossInterceptDb = fit.intercept;
      bs.shadowingSigmaDb = fit.sigma;
      plausible = PlausibleCsdSlope(fit.slope);
    }
    // The grid conditions are checked apart from the fit, so a station with 10 to 20 points still
    // gets a grid.
    if (int(bs.points.size()) < kMinimumCsdGridPoints) continue;
    if (height < kSmallestBoxSide || width < kSmallestBoxSide) continue;
    BuildCsdStationGrid(doc, index, plausible);
    FinishStationGrid(doc, index, false);
  }

  progress.SetPosition(100);
  progress.Hide();
  doc.overlayAlpha = kProcessedOverlayAlpha;
  doc.showBsMarkers = 1;
  doc.showXGrid = 1;
  doc.showYGrid = 1;
  doc.resultsValid = 1;
  doc.showWalkPath = 1;

  CRunPanelSettings settings;
  settings.transparencyPercent = kProcessedTransparency;
  settings.setPowerRange = true;
  settings.powerLow = doc.plotMinDbm;
  settings.powerHigh = doc.plotMaxDbm;

  double w = 0;
  double h = 0;
  DataBoxMetres(doc, w, h);
  // The cell size may run from a 200th of the longer side to a 20th of the shorter. For example,
  // 4000 x 1000 m allows 20 to 50 m, and a cell of 80 m is clamped to 50.
  const double longer = std::max(w, h);
  const double shorter = std::min(w, h);
  const double lo = longer / 200;
  const double hi = shorter / 20;
  double minimum = lo;
  double maximum = hi;
  // For an elongated box the range is empty. For example, 10000 x 200 m gives 50 above 10, so the
  // cell becomes 10 and the range runs from 10 to 20.
  if (hi > lo) {
    if (doc.csdCellSize > hi)
      doc.csdCellSize = hi;
    else if (doc.csdCellSize < lo)
      doc.csdCellSize = lo;
  } else {
    doc.csdCellSize = hi;
    minimum = hi;
    maximum = 2 * hi;
  }
  const double unit = doc.metresPerUnit;
  // Under half a metre per unit is captioned as feet.
  const std::string unitText = unit < 0.5 ? "Ft" : "m";
  for (char axis : {'X', 'Y'}) {
    CResolutionSetting r;
    r.axis = axis;
    r.value = doc.csdCellSize / unit;
    r.minimum = minimum / unit;
    r.maximum = maximum / unit;
    r.unit = unitText;
    settings.resolutions.push_back(r);
  }
  // Square cells: both sizes are the clamped map cell size in display units.
  doc.gridCellB = doc.csdCellSize / unit;
  doc.gridCellA = doc.csdCellSize / unit;
  return settings;
}
