// Everything a project holds that is plain data: inputs, loaded records, stations,
// results and settings. The document (CTesselDoc) adds pictures and the user-facing
// flows on top; every computation works on this part alone.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "model/Raster.h"
#include "model/Records.h"
#include "model/Stations.h"

// Data kinds of a project.
enum : int32_t { kDataNone = 0, kDataGps = 1, kDataCsd = 2, kDataMixed = 3 };
// Map kinds.
enum : int32_t { kMapNone = 0, kMapGeo = 1, kMapFloorPlan = 2 };
// Projection file types as the project records them.
enum : int32_t { kProjCpf = 2, kProjDpf = 3, kProjBpf = 4, kProjLpf = 5, kProjGpf = 6, kProjMapSet = 10 };
// Coverage kinds.
enum : int32_t { kCoveragePower = 1, kCoverageSnr = 2, kCoverageOverlap = 3 };
// Slots of the five combined-coverage bitmaps.
enum : int { kBitmapPower = 0, kBitmapSnr = 1, kBitmapOverlap = 2, kBitmapSnrAlt = 3, kBitmapPowerAlt = 4 };

// Values the control panel keeps and the workspace saves with the project.
struct CPanelState {
  int32_t viewOptionsExpanded = 0;
  int32_t channelSectionExpanded = 0;
  int32_t reliabilityExpanded = 0;
  int32_t measurementInfoExpanded = 0;
  int32_t graphSelectionExpanded = 0;
  int32_t selectedBsIndex = -1;
  // The power range control's values; they start at the control's own initial range.
  int32_t powerRangeLow = -120;
  int32_t powerRangeHigh = -30;
  int32_t contourLevelLow = 0;
  int32_t contourLevelHigh = 0;
  float cellReliability = 0;
  float boundaryReliability = 0;
  float reliabilityRadius = 0;
  float reliabilityThresholdDbm = 0;
};

// State of the graph view that the project saves and the computations consult.
struct CGraphState {
  int32_t showMap = 0;
  int32_t clientWidth = 800;  // last known client size in pixels
  int32_t clientHeight = 600;
};

// Per-map slots of a map set (up to four projection files).
struct CMapSetData {
  static constexpr int kSlots = 4;
  std::array<std::array<double, 16>, kSlots> transforms{};
  std::vector<uint8_t> imageBytes;  // the encoded images of all maps, in list order
  std::array<int32_t, kSlots> imageByteCounts{};
  std::array<std::array<double, 4>, kSlots> cornerLats{};
  std::array<std::array<double, 4>, kSlots> cornerLons{};
  std::array<double, kSlots> angles{};
  std::array<uint8_t, kSlots> northUp{};
  std::array<double, kSlots> south{};
  std::array<double, kSlots> west{};
  std::array<double, kSlots> north{};
  std::array<double, kSlots> east{};
  std::array<double, kSlots> metresPerPixelX{};
  std::array<double, kSlots> metresPerPixelY{};
  std::array<CDataGeo, kSlots> origins{};
  std::array<CDataGeo, kSlots> extents{};
  std::array<int32_t, kSlots> widthsPx{};  // size of each map's decoded (north-up) picture
  std::array<int32_t, kSlots> heightsPx{};
  std::array<double, kSlots> sourceWidthsPx{};  // size of each map as its projection file gives it
  std::array<double, kSlots> sourceHeightsPx{};
};

class CTesselData {
 public:
  CTesselData();
  virtual ~CTesselData() = default;
  CTesselData(const CTesselData&) = delete;
  CTesselData& operator=(const CTesselData&) = delete;
  CTesselData(CTesselData&&) = default;
  CTesselData& operator=(CTesselData&&) = default;

  // ---- Project inputs -------------------------------------------------------
  std::vector<CDataFile> dataFiles;
  int32_t mergeData = 1;
  int32_t dataKind = kDataNone;
  int32_t mapKind = kMapNone;
  int32_t mapLoaded = 0;
  int32_t projectionType = 0;
  std::string projectionPath;

  // The map and its transformation.
  std::vector<uint8_t> mapImageBytes;
  int32_t mapImageByteCount = 0;
  int32_t mapWidthPx = 0;
  int32_t mapHeightPx = 0;
  std::array<double, 16> mapTransform{};
  uint8_t projectionTypeCode = 0;
  int32_t latLonAxes = 1;
  double metresPerPixelX = 0;
  double metresPerPixelY = 0;
  int32_t planarPositions = 0;

  uint8_t isMapSet = 0;
  std::vector<CDataFile> mapSetFiles;
  CMapSetData mapSet;

  // ---- Loaded records and load bookkeeping ----------------------------------
  std::vector<CDataLocation> csdLocations;
  std::vector<CDataPoint> gpsPoints;
  std::vector<int32_t> readingsPerFile;
  std::vector<CTxtData> textPoints;
  std::string fileTimeText;
  std::string currentFilePath;
  int16_t csdHeaderWord1 = 0;
  int16_t csdHeaderWord2 = 0;
  uint8_t cfCardFalseSize = 0;
  int32_t cfCardRealSize = 0;
  uint8_t needsReprocess = 1;
  uint8_t projectStarted = 0;

  // ---- Base stations, channels and path data ----------------------------------
  std::vector<CAPInfo> baseStations;
  std::vector<CChanInfo> channels;  // parallel to baseStations
  std::vector<CApFile> apFiles;
  std::vector<CData> readingsAll;   // one entry per distinct reading position (walk path)
  std::vector<CData> readingsWork;  // scratch list of the file being placed
  std::vector<CData> gpsPathPoints;
  std::vector<CData> csdSegmentPoints;
  std::vector<int32_t> pathPointCounts;
  std::vector<COLORREF> pathColours;
  std::vector<int32_t> pointFixQuality;   // side lists of readingsAll
  std::vector<int32_t> pathPointSpeeds;
  std::vector<int32_t> pathPointHeights;
  std::vector<Cluster> clusters;
  int32_t colourSeed = 122;

  // ---- Coverage results ---------------------------------------------------------
  // Per coverage kind: threshold areas 1 and 2, contours with colour groups,
  // multi-level areas with colour groups.
  std::vector<CData_Area> powerAreas1, powerAreas2, powerAreas3;
  std::vector<CData_Contour> powerContours;
  std::vector<CData_Pos> powerPositions1, powerPositions2;
  std::vector<CData_Area> snrAreas1, snrAreas2, snrAreas3;
  std::vector<CData_Contour> snrContours;
  std::vector<CData_Pos> snrPositions1, snrPositions2;
  std::vector<CData_Area> overlapAreas1, overlapAreas2, overlapAreas3;
  std::vector<CData_Contour> overlapContours;
  std::vector<CData_Pos> overlapPositions1, overlapPositions2;
  // Scratch lists the contour and area extraction append to.
  std::vector<CData_Area> workAreas1, workAreas2, workAreas3;
  std::vector<CData_Contour> workContours, workContours2;
  std::vector<CData_Pos> workPositions1, workPositions2, workPositions3;
  std::vector<CData> bsMarkers;
  std::vector<CData> bsList2;

  // Combined grids, gridRows x gridCols, node (i, j) at i * gridCols + j.
  std::vector<double> gridLevels;
  std::vector<double> gridSnr;
  std::vector<int32_t> gridOverlap;
  std::vector<COLORREF> gridBestColours;
  std::vector<COLORREF> gridMixedColours;
  std::array<std::shared_ptr<CRaster>, 5> coverageBitmaps;

  // CSD combined results.
  std::vector<double> combinedValues;
  double combinedMaxDbm = 0;
  double combinedMinDbm = 0;
  std::vector<CData_Area> combinedAreas;
  std::vector<CData_Contour> combinedContours;
  std::array<int32_t, 10> combinedContourCounts{};
  std::array<int32_t, 10> combinedAreaCounts{};

  // Three stages of results, each cleared when what it was made from changes:
  //   flag           | means                                        | set by / cleared by
  //   resultsValid   | "Done" has run: every station has its        | post-processing, a combined run /
  //                  | averaged points, model and own coverage      | a new project, a map load, "Done" again
  //   hasResults     | "Plot Contour" has computed the combined     | the combined run / its start or failure,
  //                  | grid (gridRows x gridCols) of the selection  | post-processing, a moved station, undo
  //                  |                                              | into other results
  //   coverageReady  | the combined areas, contours and pictures    | the combined run / its start, new ticks
  //                  | match the selection and are what is drawn    | or colours in the tree, a moved station,
  //                  | (hasResults may outlive it)                  | undo into other results
  int32_t hasResults = 0;
  int32_t resultsValid = 0;
  int32_t coverageReady = 0;
  int32_t showRawReadings = 0;
  int32_t canSelectPoints = 0;
  int32_t analysedChannel = -1;

  // ---- Fitting state -------------------------------------------------------------
  CDataGeo lastGoodPosition;
  double meanLevelDbm = 0;
  double lastMeanLevelDbm = 0;
  double csdCellSize = 0;
  double gridCellA = 0;  // y cell size, display units
  double gridCellB = 0;  // x cell size, display units

  // ---- Coordinates and world window ----------------------------------------------------
  CDataGeo mapOrigin;
  CDataGeo mapExtent;
  CDataGeo dataOrigin;
  CDataGeo dataExtent;
  CDataGeo viewOrigin;
  CDataGeo viewSpan;

  // ---- Files and view state ----------------------------------------------------------
  std::string workspacePath;
  uint8_t savedOnce = 0;
  int32_t activeViewKind = 0;
  std::time_t createdTime = 0;
  double metresPerUnit = 0.3048;
  std::string distanceAxisLabel = "Feet(X)";
  int32_t coverageKind = 0;
  double powerRangeMaxDbm = -30.0;
  double powerRangeMinDbm = -120.0;
  double snrRangeMaxDb = 0;
  double snrRangeMinDb = 0;
  int32_t plotMaxDbm = -30;
  int32_t plotMinDbm = -120;
  double pointsRangeMax = 100;
  double pointsRangeMin = 1;
  double reliabilityRangeMax = 1;
  double reliabilityRangeMin = 0;
  double marginRangeMaxDb = 10;
  double marginRangeMinDb = 1;
  double reliabilityVariationDb = 1.0;
  double marginReliability = 0.9;
  // Nodes of the combined grid: gridRows counts them along x, gridCols along y (the
  // names are those the workspace stores).
  int32_t gridCols = 50;
  int32_t gridRows = 50;
  int32_t gridDivisions = 5;
  int32_t lineWidth = 1;
  int32_t showBsMarkers = 1;
  int32_t showChannelCoverage = 1;
  int32_t showFixQuality = 1;
  int32_t coverageVariant = 1;
  int32_t showLegend = 0;
  int32_t showWalkPath = 0;
  int32_t showMultipleContours = 0;
  int32_t showCoverageOverlay = 0;
  int32_t showCellRadius = 0;
  int32_t showXGrid = 0;
  int32_t showYGrid = 0;
  int32_t pathModeColour = 0;
  int32_t pathModeAveraged = 0;
  int32_t pathModePoints = 0;
  int32_t pathModeReliability = 0;
  int32_t pathModeMargin = 0;
  int32_t overlayAlpha = 0;
  int32_t bsAnalysisMode = 1;
  int32_t treeColourMode = 0;
  COLORREF groupColour = 0;
  COLORREF dotColour = 0;
  std::array<COLORREF, 10> colourScaleA{};
  std::array<COLORREF, 10> colourScaleB{};
  std::string kmlPath;
  std::string surveyNote;

  CPanelState panel;
  CGraphState graph;

  // ---- Helpers -------------------------------------------------------------------------
  size_t StationCount() const { return baseStations.size(); }
  bool StationsParallel() const { return baseStations.size() == channels.size(); }
  bool AnyPathMode() const {
    return pathModeColour || pathModeAveraged || pathModePoints || pathModeReliability || pathModeMargin;
  }
  void ClearPathModes() {
    pathModeColour = pathModeAveraged = pathModePoints = pathModeReliability = pathModeMargin = 0;
  }
  // The x axis caption for the current display unit ("Feet(X)" or "Meter(X)").
  std::string UnitCaption(char axis) const;
  // Releases every station bitmap and channel attachment and empties the station,
  // channel and antenna-information lists.
  void ReleaseStations();
  // Empties the coverage lists, grids and work lists (the results of a coverage run).
  void ClearCoverageLists();
};

// Whether a station carries a fitted propagation model after the last run.
bool StationHasModel(const CTesselData& doc, size_t station);
// Whether the station's position is known: given by the user, or found by the search.
bool StationHasPosition(const CTesselData& doc, size_t station);
// After processing a survey with floor-plan walks (CSD or mixed), what the user still has
// to do: the note that their stations' positions must be typed, and which stations lack
// one. Empty when every station has a position or the project is not of that kind.
std::string UnplacedStationsHint(const CTesselData& doc);
