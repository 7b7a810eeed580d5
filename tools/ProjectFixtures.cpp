/*
 * Fills a CTesselData with a complete project, including map data, survey files, CSD locations,
 * GPS points, base stations with their channels and AP files, view settings and optional results
 * and map set. Every random value comes from one seeded std::mt19937 inside CGen, drawn in a fixed
 * order. Inserting or reordering a draw therefore shifts every later value for the same seed.
 * Fixed literals give other fields distinctive non-default values. CProjectFixtureOptions sets the
 * counts, the grid size and whether the results and map-set sections are filled. Small helpers
 * fill areas, contours, colour groups and timestamps from the same generator.
 */
#include "tools/ProjectFixtures.h"

#include <random>

namespace {

// Every draw advances the single engine, so all fixture values depend on the order of the calls.
class CGen {
 public:
  explicit CGen(uint32_t seed) : rng_(seed) {}
  // Builds a new distribution on each call. Real draws from [lo, hi); Int draws from [lo, hi]
  // inclusive.
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // For example, "file" plus a draw of 4213 gives "file4213".
  std::string Text(const char* prefix) { return std::string(prefix) + std::to_string(Int(0, 99999)); }

 private:
  std::mt19937 rng_;
};

void FillAreas(CGen& g, std::vector<CData_Area>& areas, int n) {
  for (int i = 0; i < n; ++i) {
    CData_Area a;
    // Only 3 or 4 vertices count, but all of xs and ys are filled, so unused slots also hold
    // non-default values.
    a.vertexCount = g.Int(3, 4);
    for (auto& v : a.xs) v = g.Real(0, 500);
    for (auto& v : a.ys) v = g.Real(0, 500);
    areas.push_back(a);
  }
}

void FillContours(CGen& g, std::vector<CData_Contour>& contours, int n) {
  // Each contour gets four values drawn from [0, 9).
  for (int i = 0; i < n; ++i) contours.emplace_back(g.Real(0, 9), g.Real(0, 9), g.Real(0, 9), g.Real(0, 9));
}

void FillColours(CGen& g, std::vector<CData_Pos>& groups, int n) {
  for (int i = 0; i < n; ++i) {
    CData_Pos p;
    p.count = g.Int(1, 9);
    p.red = g.Int(0, 255);
    p.green = g.Int(0, 255);
    p.blue = g.Int(0, 255);
    groups.push_back(p);
  }
}

// Days stop at 28, so every month is valid.
CTimeData Time(CGen& g) {
  CTimeData t;
  t.second = uint8_t(g.Int(0, 59));
  t.minute = uint8_t(g.Int(0, 59));
  t.hour = uint8_t(g.Int(0, 23));
  t.day = uint8_t(g.Int(1, 28));
  t.month = uint8_t(g.Int(1, 12));
  t.year = uint8_t(g.Int(20, 40));
  return t;
}

}  // namespace

void FillSampleProject(CTesselData& d, const CProjectFixtureOptions& o) {
  CGen g(o.seed);
  // DPF by default; the map-set branch at the end replaces this.
  d.projectionType = kProjDpf;
  d.projectionTypeCode = 1;
  // Without image bytes, mapLoaded and latLonAxes keep their defaults.
  if (!o.mapImage.empty()) {
    d.mapImageBytes = o.mapImage;
    d.mapImageByteCount = int32_t(o.mapImage.size());
    d.mapLoaded = 1;
    d.latLonAxes = 0;
  }
  d.mapWidthPx = 640;
  d.mapHeightPx = 480;
  for (auto& v : d.mapTransform) v = g.Real(-1000, 1000);

  // One file per kind; the last constructor argument alternates 0, 1, 0.
  for (int i = 0; i < 3; ++i) {
    static const char* kNames[] = {"drive.klf", "walk.tlf", "floor.csd"};
    static const int32_t kTypes[] = {kFileKlf, kFileTlf, kFileCsd};
    CDataFile f(g.Text("file"), std::string("/surveys/") + kNames[i], kTypes[i], i % 2);
    f.timeText = g.Text("6/15/2006, 10:");
    f.notes = g.Text("note ");
    d.dataFiles.push_back(f);
  }
  d.mergeData = 0;
  d.showLegend = 1;
  d.pathPointCounts = {3, 7, 11};
  d.pathColours = {0x112233, 0x445566, 0x778899};
  for (int i = 0; i < 9; ++i) d.pointFixQuality.push_back(g.Int(0, 3));

  // isGps alternates between locations, and only location 2 is a marker, so a marker appears only
  // when csdLocations is at least 3. Times come from l so each location differs. Each location
  // holds three samples at 900, 900.05 and 900.10 MHz.
  for (int l = 0; l < o.csdLocations; ++l) {
    LOCATIONBLOCK b;
    b.isGps = uint8_t(l % 2);
    b.month = 3, b.day = uint8_t(l + 1), b.year = 26;
    b.startHour = 9, b.startMinute = uint8_t(l), b.startSecond = 5;
    b.endHour = 9, b.endMinute = uint8_t(l + 1), b.endSecond = 7;
    b.startX = uint16_t(g.Int(0, 65535)), b.startY = uint16_t(g.Int(0, 65535));
    b.endX = uint16_t(g.Int(0, 65535)), b.endY = uint16_t(g.Int(0, 65535));
    b.startLon = g.Real(-180, 180), b.startLat = g.Real(-90, 90);
    b.endLon = g.Real(-180, 180), b.endLat = g.Real(-90, 90);
    b.channelCount = 2;
    b.isMarker = uint8_t(l == 2);
    CDataLocation loc(b);
    for (int s = 0; s < 3; ++s) {
      CCsdData c;
      c.frequencyMHz = 900 + s * 0.05;
      c.channelWord = int16_t(g.Int(-300, 300));
      c.sampleCount = g.Int(1, 64);
      for (auto& v : c.samplesRaw) v = int16_t(g.Int(-32768, 32767));  // all 64 travel, used or not
      loc.samples.push_back(c);
    }
    d.csdLocations.push_back(loc);
  }

  for (int p = 0; p < o.gpsPoints; ++p) {
    POINTBLOCK b;
    // Positions fall within 0.01 degrees of (51, -1).
    b.latitude = 51 + g.Real(0, 0.01);
    b.longitude = -1 + g.Real(0, 0.01);
    b.month = 6, b.day = 15, b.year = 2006;
    // For p = 9: minute 9, second 63 % 60 = 3.
    b.hour = 10, b.minute = uint8_t(p % 60), b.second = uint8_t(p * 7 % 60);
    b.reserved23 = g.Int(-5, 5);
    b.height = g.Int(-100000, 5000);
    b.speed = int16_t(g.Int(0, 200));
    b.groundSpeed = int16_t(g.Int(0, 3000));
    b.heading = int16_t(g.Int(0, 3599));
    b.fixKind = uint8_t(g.Int(0, 3));
    b.extra[5] = uint8_t(p);
    b.extraFlag = 0x5A;
    CDataPoint point(b);
    for (int r = 0; r < 2; ++r) {
      CDssData reading;
      reading.channelNumber = int16_t(g.Int(0, 255));
      reading.rssi = int16_t(g.Int(-120, -30));
      reading.frequencyMHz = 450 + r;
      reading.sampleCount = 0;  // not stored
      point.readings.push_back(reading);
    }
    // The stored total must equal the readings pushed above, which is 2.
    point.block.readingTotal = uint16_t(point.readings.size());
    d.gpsPoints.push_back(point);
  }

  d.surveyNote = "Survey of the north campus";
  d.csdHeaderWord1 = 0x1234;
  d.csdHeaderWord2 = -2;
  d.mapKind = kMapGeo;
  d.dataKind = kDataMixed;
  d.planarPositions = 1;
  d.metresPerPixelX = 0.5;
  d.metresPerPixelY = 0.25;
  d.mapExtent = {120, 320};
  d.mapOrigin = {0, 0};
  d.dataExtent = {90, 210};
  d.dataOrigin = {10, 20};
  d.viewSpan = {108, 252};
  d.viewOrigin = {1, 3};
  for (int i = 0; i < 9; ++i) {
    d.readingsAll.emplace_back(g.Real(0, 100), g.Real(0, 200), g.Real(-110, -40), g.Int(1, 5));
    d.pathPointHeights.push_back(g.Int(0, 300));
    d.pathPointSpeeds.push_back(g.Int(0, 90));
  }
  d.gpsPathPoints = {CData(1, 2, -70, 1), CData(3, 4, -72, 2)};
  d.csdSegmentPoints = {CData(5, 6, 0, 0), CData(7, 8, 0, 0)};

  // Each station adds one base station, one channel and one AP file, so the three vectors grow in
  // step.
  for (int s = 0; s < o.stations; ++s) {
    CAPInfo bs;
    // Selection alternates; station 1 is the only unlocated one.
    bs.isSelected = uint8_t(s % 2);
    bs.stateWord = 1;
    bs.isLocated = uint8_t(s != 1);
    bs.colour = MakeRgb(g.Int(0, 255), g.Int(0, 255), g.Int(0, 255));
    // Station 2 gets 450.025 MHz; its channel below uses the same formula.
    bs.frequencyMHz = 450 + s * 0.0125;
    bs.name = g.Text(":drive RV1 BS #");
    bs.label = g.Text("label");
    bs.channelNumber = int16_t(10 + s);
    for (int r = 0; r < o.rawReadingsPerStation; ++r)
      bs.rawReadings.emplace_back(g.Real(0, 100), g.Real(0, 200), g.Real(-110, -40), g.Int(1, 4));
    for (int p = 0; p < o.pointsPerStation; ++p) {
      CData point(g.Real(0, 100), g.Real(0, 200), g.Real(-110, -40), g.Int(1, 20));
      point.reliability = g.Real(0, 1);
      bs.points.push_back(point);
    }
    bs.gridRows = o.gridRows;
    bs.gridCols = o.gridCols;
    // One value per grid cell: with the default 6 × 5 grid, that is 30 values.
    for (int i = 0; i < o.gridRows * o.gridCols; ++i) bs.workValues.push_back(g.Real(-120, -30));
    bs.coverageExtent = {80, 160};
    bs.coverageOrigin = {12, 22};
    bs.position = {50.5, 99.25};
    bs.markerIcon = 186 + s;
    bs.markerState = s + 1;
    bs.gridMaxDbm = -35.5;
    bs.gridMinDbm = -111.25;
    bs.cellRadius = 123.5f;
    bs.shadowingSigmaDb = 6.5;
    bs.pathLossSlopeDb = -31.5;
    bs.pathLossInterceptDb = -42.75;
    // bs is moved-from after this, so the channel copies the grid through back().
    d.baseStations.push_back(std::move(bs));

    CChanInfo ch;
    ch.channelIndex = s + 7;
    ch.frequencyMHz = 450 + s * 0.0125;
    ch.resultA = 1.5;
    ch.resultB = -2.5;
    ch.gridValues = d.baseStations.back().workValues;
    FillAreas(g, ch.areas, 4);
    FillContours(g, ch.contours, 5);
    // Counts match the station's raw readings and points, one time each.
    for (int r = 0; r < o.rawReadingsPerStation; ++r) ch.readingTimes.push_back(Time(g));
    for (int p = 0; p < o.pointsPerStation; ++p) ch.pointTimes.push_back(Time(g));
    for (int k = 0; k < 10; ++k) {
      ch.levelAreaCounts[size_t(k)] = g.Int(0, 9);
      ch.levelContourCounts[size_t(k)] = g.Int(0, 9);
      // Fixed colours: k = 3 gives (60, 195, 7).
      ch.levelColours[size_t(k)] = MakeRgb(k * 20, 255 - k * 20, 7);
    }
    d.channels.push_back(std::move(ch));

    CApFile ap;
    ap.power = "43";
    ap.antenna = "Panel 17 dBi";
    ap.direction = std::to_string(s * 120);
    ap.height = "30.00";
    ap.notes = "roof\nnorth side";
    d.apFiles.push_back(ap);
  }

  // View block.
  d.showRawReadings = 1;
  d.canSelectPoints = 1;
  d.projectStarted = 1;
  d.savedOnce = 1;
  d.resultsValid = 1;
  d.showBsMarkers = 0;
  // Follows the option that also gates the results section below.
  d.hasResults = o.results ? 1 : 0;
  d.coverageReady = 1;
  d.showCellRadius = 1;
  d.showCoverageOverlay = 1;
  d.showMultipleContours = 1;
  d.showChannelCoverage = 0;
  d.graph.showMap = 1;
  d.coverageVariant = 2;
  d.metresPerUnit = 1.0;
  d.gridDivisions = 7;
  d.showYGrid = 1;
  d.showXGrid = 1;
  d.overlayAlpha = 192;
  d.showWalkPath = 1;
  d.gridRows = o.gridRows;
  d.gridCols = o.gridCols;
  d.coverageKind = kCoverageSnr;
  d.bsAnalysisMode = 2;
  d.treeColourMode = 1;
  d.plotMaxDbm = -40;
  d.plotMinDbm = -110;
  d.powerRangeMaxDbm = -41.5;
  d.powerRangeMinDbm = -109.5;
  d.snrRangeMaxDb = -60;
  d.snrRangeMinDb = -190;
  d.gridCellB = 4.2;
  d.gridCellA = 1.8;
  d.meanLevelDbm = -77.7;
  d.lastMeanLevelDbm = -88.8;
  d.panel.cellReliability = 0.75f;
  d.panel.boundaryReliability = 0.5f;
  d.panel.reliabilityRadius = 100.0f;
  d.panel.reliabilityThresholdDbm = -100.0f;
  d.panel.selectedBsIndex = 1;
  d.panel.channelSectionExpanded = 1;
  d.panel.measurementInfoExpanded = 1;
  d.panel.reliabilityExpanded = 1;
  d.panel.viewOptionsExpanded = 1;

  if (o.results) {
    d.csdCellSize = 2.5;
    d.combinedMaxDbm = -33;
    d.combinedMinDbm = -121;
    for (int k = 0; k < 10; ++k) {
      d.combinedContourCounts[size_t(k)] = k;
      d.combinedAreaCounts[size_t(k)] = 9 - k;
    }
    // Each combined grid vector gets one entry per cell, the same count as workValues.
    for (int i = 0; i < o.gridRows * o.gridCols; ++i) {
      d.combinedValues.push_back(g.Real(-122, -30));
      d.gridBestColours.push_back(MakeRgb(g.Int(0, 255), 0, 9));
      d.gridMixedColours.push_back(MakeRgb(0, g.Int(0, 255), 9));
      d.gridLevels.push_back(g.Real(-125, -30));
      d.gridSnr.push_back(g.Real(-190, -60));
      d.gridOverlap.push_back(g.Int(0, 12));
    }
    FillAreas(g, d.combinedAreas, 3);
    FillContours(g, d.combinedContours, 3);
    d.panel.graphSelectionExpanded = 1;
    d.panel.contourLevelLow = -100;
    d.panel.contourLevelHigh = -50;
    // Each list gets 1 to 4 areas; the count is drawn before FillAreas draws its own values.
    for (auto* a : {&d.powerAreas1, &d.powerAreas2, &d.powerAreas3, &d.snrAreas1, &d.snrAreas2, &d.snrAreas3,
                    &d.overlapAreas1, &d.overlapAreas2, &d.overlapAreas3})
      FillAreas(g, *a, g.Int(1, 4));
    for (auto* c : {&d.powerContours, &d.snrContours, &d.overlapContours}) FillContours(g, *c, g.Int(1, 4));
    for (auto* p : {&d.powerPositions1, &d.powerPositions2, &d.snrPositions1, &d.snrPositions2,
                    &d.overlapPositions1, &d.overlapPositions2})
      FillColours(g, *p, g.Int(1, 4));
  }

  d.pathModeColour = 0;
  d.pathModeAveraged = 1;
  d.pathModePoints = 0;
  d.pathModeReliability = 0;
  d.pathModeMargin = 0;
  d.pointsRangeMax = 90;
  d.pointsRangeMin = 2;
  d.reliabilityRangeMax = 0.95;
  d.reliabilityRangeMin = 0.05;
  d.reliabilityVariationDb = 2;
  d.marginRangeMaxDb = 12;
  d.marginRangeMinDb = 3;
  d.marginReliability = 0.8;

  // Each map appends the same image to one concatenated buffer and records its own byte count, so
  // a map's offset is the sum of the counts before it.
  if (o.mapSet) {
    d.isMapSet = 1;
    d.projectionType = kProjMapSet;
    for (int i = 0; i < o.mapSetMaps; ++i) {
      static const char* kFiles[] = {"west.gpf", "east.cpf", "south.dpf", "north.dpf"};
      // The third argument is 0 for the first map, 1 for the second and 2 for the rest.
      d.mapSetFiles.emplace_back(std::string("/maps/") + kFiles[i], kFiles[i], i == 0 ? 0 : (i == 1 ? 1 : 2), 1);
      d.mapSet.imageBytes.insert(d.mapSet.imageBytes.end(), o.mapImage.begin(), o.mapImage.end());
      d.mapSet.imageByteCounts[size_t(i)] = int32_t(o.mapImage.size());
      d.mapSet.widthsPx[size_t(i)] = 100 + i;
      d.mapSet.heightsPx[size_t(i)] = 80 + i;
    }
    // All four slots are filled, whatever mapSetMaps is.
    for (size_t i = 0; i < 4; ++i) {
      for (auto& v : d.mapSet.transforms[i]) v = g.Real(-9, 9);
      d.mapSet.sourceWidthsPx[i] = 640 + double(i);
      d.mapSet.sourceHeightsPx[i] = 480 + double(i);
      d.mapSet.south[i] = 51.0 + double(i);
      d.mapSet.west[i] = -1.0 - double(i);
      d.mapSet.north[i] = 51.5 + double(i);
      d.mapSet.east[i] = -0.5 - double(i);
      d.mapSet.northUp[i] = uint8_t(i % 2);
      for (auto& v : d.mapSet.cornerLats[i]) v = g.Real(50, 52);
      for (auto& v : d.mapSet.cornerLons[i]) v = g.Real(-2, 0);
      d.mapSet.angles[i] = g.Real(-3.2, 3.2);
      d.mapSet.origins[i] = {double(i) * 10, double(i) * 20};
      d.mapSet.extents[i] = {500 + double(i), 700 + double(i)};
    }
  }
}
