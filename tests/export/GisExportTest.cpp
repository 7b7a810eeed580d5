// The GIS outputs read back with GDAL: the coverage GeoTIFF's bands, georeferencing and
// node values, and the GeoPackage's layers, against the document they were written from.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "analysis/Regression.h"
#include "document/TesselDoc.h"
#include "export/GisExport.h"
#include "mapping/Coordinates.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tools/SurveySimulator.h"

namespace {

// Reads back the GIS exports with GDAL and compares them with the document they were written from.
// CProcessedSurvey drives a simulated survey through the document (map, data files, clustering,
// station selection, contour plotting); Processed keeps one per survey kind, so both parameterized
// tests share it and see each other's edits. FileNode and TrueNode compare the GeoTIFF's
// pixel-centre geotransform with where each grid node lies. CRotatedMapProject hand-builds a small
// result on a rotated geo-coded map for the geotransform and refusal cases, and
// AddStationAndGeometry extends it for the GeoPackage. The last tests go through the menu flows
// and the scripted UI.
struct CDatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(GDALDataset::ToHandle(ds)); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, CDatasetCloser>;

// Drivers are registered before every open, so each test can call this first; a failed open yields
// a null pointer, which callers assert on.
DatasetPtr OpenRead(const std::string& path, unsigned kind) {
  GDALAllRegister();
  return DatasetPtr(GDALDataset::Open(path.c_str(), kind | GDAL_OF_READONLY));
}

// A sample survey taken through the document as a user would: map, logs, "Done",
// every station selected, "Plot Contour".
struct CProcessedSurvey {
  CTempDir dir;
  CScriptedUi ui;
  // Declared after ui and dir because members are built in order and the document is constructed
  // with a reference to ui.
  CTesselDoc doc{ui};

  explicit CProcessedSurvey(SurveyKind kind) {
    CSimulatedSurvey survey;
    std::string error;
    EXPECT_TRUE(SimulateSurvey(kind, SurveyScale::Small, 1, dir.Path().string(), survey, error)) << error;
    // Resets the document before the map is loaded; the map is loaded only when the simulation
    // produced one.
    doc.OnNewDocument();
    if (!survey.map.empty()) {
      // Queues the file choice that the scripted UI hands back when OnLoadMap asks for a file.
      ui.openFiles.push_back(ChoiceFor(dir.File(survey.map)));
      doc.OnLoadMap();
      EXPECT_TRUE(doc.mapLoaded);
    }
    SetMetresPerUnit(doc, 1.0);
    std::vector<std::string> logs;
    for (const auto& log : survey.logs) logs.push_back(dir.File(log));
    // When the document shows its data-file dialog, each log is pushed to the front of the queue
    // and taken at once by AddFile; the dialog counts as accepted only if at least one file ended
    // up ticked.
    ui.dataFileDialogs.push_back([this, logs](CDataFilePicker& picker) {
      for (const auto& log : logs) {
        ui.openFiles.push_front(ChoiceFor(log));
        picker.AddFile(ui);
      }
      return picker.TickedCount() > 0;
    });
    // The first call ran before this dialog handler was queued; this one follows it, so the
    // scripted data-file dialog is available here.
    doc.OnNewDocument();
    doc.FinishClustering();
    EXPECT_TRUE(doc.resultsValid);
    doc.SelectChannelInTree(-1, true);
    doc.PlotContour();
    EXPECT_TRUE(doc.hasResults && doc.coverageReady);
  }
};

// Simulating and processing a survey once per kind keeps the parameterized tests fast, but both
// tests then work on the same document.
CProcessedSurvey& Processed(SurveyKind kind) {
  static std::map<SurveyKind, std::unique_ptr<CProcessedSurvey>> cache;
  auto& slot = cache[kind];
  // std::map nodes do not move, so the returned reference stays valid as other kinds are added.
  if (!slot) slot = std::make_unique<CProcessedSurvey>(kind);
  return *slot;
}

// Relies on the data-kind values ordering every CSD kind at or after kDataCsd.
bool Csd(const CTesselData& doc) { return doc.dataKind >= kDataCsd; }

// Node i runs along x over gridRows − 1 steps and node j along y over gridCols − 1 steps; with 7
// rows and an x extent of 450, node i = 2 lies 150 past the origin.
double NodeX(const CTesselData& doc, int i) { return doc.dataOrigin.x + i * doc.dataExtent.x / (doc.gridRows - 1); }
double NodeY(const CTesselData& doc, int j) { return doc.dataOrigin.y + j * doc.dataExtent.y / (doc.gridCols - 1); }

// Where the file puts node (i, j): the geotransform at its pixel centre.
void FileNode(const double* t, const CTesselData& doc, int i, int j, double& x, double& y) {
  // Takes the pixel centre and flips the row so j = 0 is the bottom image row; with gridCols 5, j
  // = 0 gives r = 4.5.
  const double c = i + 0.5, r = doc.gridCols - 1 - j + 0.5;
  // The standard GDAL affine: x = t0 + col·t1 + row·t2, y = t3 + col·t4 + row·t5.
  x = t[0] + c * t[1] + r * t[2];
  y = t[3] + c * t[4] + r * t[5];
}

// Where the node truly is in the output frame.
void TrueNode(const CTesselData& doc, GisFrameKind kind, int i, int j, double& x, double& y) {
  x = NodeX(doc, i);
  y = NodeY(doc, j);
  // Only a geo-coded map needs converting; for the other frames the node's data coordinates are
  // compared unchanged.
  if (kind == GisFrameKind::GeoCodedMap) {
    CSilentFeedback quiet;
    double lon = 0, lat = 0;
    ASSERT_TRUE(LocalToGeo(doc, x, y, lon, lat, quiet));
    x = lon;
    y = lat;
  }
}

// Stations the combined run evaluated.
std::vector<int> EvaluatedStations(const CTesselData& doc) {
  std::vector<int> out;
  for (size_t s = 0; s < doc.baseStations.size(); ++s) {
    const CAPInfo& bs = doc.baseStations[s];
    // Mirrors the minimum the combined run is taken to use: 11 points for CSD data, 21 otherwise.
    if (bs.isSelected && bs.points.size() >= (Csd(doc) ? 11u : 21u)) out.push_back(int(s));
  }
  return out;
}

std::vector<float> ReadBand(GDALDataset& ds, int band) {
  const int w = ds.GetRasterXSize(), h = ds.GetRasterYSize();
  // The band comes back row-major, so pixel (col, row) is at row·w + col.
  std::vector<float> values(size_t(w) * size_t(h));
  EXPECT_EQ(ds.GetRasterBand(band)->RasterIO(GF_Read, 0, 0, w, h, values.data(), w, h, GDT_Float32, 0, 0, nullptr),
            CE_None);
  return values;
}

struct CKindCase {
  SurveyKind kind;
  GisFrameKind frame;
};

// Gives failing parameterized cases a readable name instead of raw bytes.
void PrintTo(const CKindCase& c, std::ostream* os) { *os << SurveyKindName(c.kind); }

class GisExportKinds : public ::testing::TestWithParam<CKindCase> {};

TEST_P(GisExportKinds, GeoTiffHoldsTheCombinedGridsExactlyWhereTheNodesLie) {
  const CKindCase& c = GetParam();
  CProcessedSurvey& p = Processed(c.kind);
  const CTesselData& doc = p.doc;
  // At least two nodes each way, so NodeX and NodeY never divide by zero.
  ASSERT_GE(doc.gridRows, 2);
  ASSERT_GE(doc.gridCols, 2);
  const std::vector<int> stations = EvaluatedStations(doc);
  ASSERT_FALSE(stations.empty());

  CGisFrame frame;
  std::string error;
  ASSERT_TRUE(frame.Make(doc, error)) << error;
  EXPECT_EQ(frame.Kind(), c.frame);

  CTempDir out;
  const std::string path = out.File("coverage.tif");
  CGeoTiffOptions options;
  // One extra band per listed station, in list order, so band 4 belongs to stations[0].
  options.stationBands = stations;
  // A nameless station's band is named by its number alone.
  const std::string firstName = p.doc.baseStations[size_t(stations[0])].name;
  // The cached document is shared; the name is restored before the ASSERT below so a failed write
  // cannot leave it empty for later tests.
  p.doc.baseStations[size_t(stations[0])].name.clear();
  const bool written = WriteCoverageGeoTiff(doc, path, options, error);
  p.doc.baseStations[size_t(stations[0])].name = firstName;
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()), {}), 1) << "no side or temporary files";

  DatasetPtr ds = OpenRead(path, GDAL_OF_RASTER);
  ASSERT_TRUE(ds);
  // The raster is gridRows pixels wide and gridCols tall, matching i along x and j along y.
  ASSERT_EQ(ds->GetRasterXSize(), doc.gridRows);
  ASSERT_EQ(ds->GetRasterYSize(), doc.gridCols);
  // Three fixed bands (best level, SNR, station count) precede the station bands.
  ASSERT_EQ(ds->GetRasterCount(), 3 + int(stations.size()));
  const char* units[] = {"dBm", "dB", "stations"};
  for (int b = 1; b <= ds->GetRasterCount(); ++b) {
    GDALRasterBand* band = ds->GetRasterBand(b);
    EXPECT_EQ(band->GetRasterDataType(), GDT_Float32);
    int hasNoData = 0;
    EXPECT_EQ(band->GetNoDataValue(&hasNoData), kGisNoData);
    EXPECT_TRUE(hasNoData);
    EXPECT_STREQ(band->GetUnitType(), b <= 3 ? units[b - 1] : "dBm");
    EXPECT_NE(std::string(band->GetDescription()), "");
  }
  EXPECT_STREQ(ds->GetRasterBand(1)->GetDescription(), "best level");
  EXPECT_EQ(std::string(ds->GetRasterBand(4)->GetDescription()), "level of station " + std::to_string(stations[0]));
  // CSD data has no SNR, so band 2 says so and, below, holds only nodata.
  if (Csd(doc)) {
    EXPECT_NE(std::string(ds->GetRasterBand(2)->GetDescription()).find("not computed"), std::string::npos);
  }

  // Frame: EPSG:4326 for geographic positions and geo-coded maps, a local metric frame
  // for a floor plan, said in the metadata as well.
  const OGRSpatialReference* srs = ds->GetSpatialRef();
  ASSERT_TRUE(srs);
  if (c.frame == GisFrameKind::LocalMetres) {
    EXPECT_TRUE(srs->IsLocal());
    EXPECT_FALSE(srs->IsGeographic());
    EXPECT_STREQ(ds->GetMetadataItem("VELTRANO_FRAME"), "local engineering");
    EXPECT_NE(std::string(ds->GetMetadataItem("VELTRANO_FRAME_DESCRIPTION")).find("metres"), std::string::npos);
  } else {
    EXPECT_TRUE(srs->IsGeographic());
    EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "4326");
  }

  // The corner nodes and a middle one land where the data frame (through LocalToGeo for
  // a geo-coded map) puts them.
  double t[6];
  ASSERT_EQ(ds->GetGeoTransform(t), CE_None);
  // With a 7 × 5 grid, R = 6 and C = 4, so the interior node checked is (3, 1).
  const int R = doc.gridRows - 1, C = doc.gridCols - 1;
  // Geographic outputs are in degrees, so they get a tighter tolerance than metres.
  const double tolerance = c.frame == GisFrameKind::LocalMetres ? 1e-9 : 1e-11;
  for (auto [i, j] : {std::pair{0, 0}, {R, 0}, {0, C}, {R, C}, {R / 2, C / 3}}) {
    double fx, fy, tx, ty;
    FileNode(t, doc, i, j, fx, fy);
    TrueNode(doc, c.frame, i, j, tx, ty);
    EXPECT_NEAR(fx, tx, tolerance) << i << "," << j;
    EXPECT_NEAR(fy, ty, tolerance) << i << "," << j;
  }

  // Node values: the document's grids, nodata where no station covers; each station's
  // band, where it covers, never beats the best level and the best level is one of them.
  std::vector<std::vector<float>> bands;
  for (int b = 1; b <= ds->GetRasterCount(); ++b) bands.push_back(ReadBand(*ds, b));
  const float nodata = float(kGisNoData);
  int covered = 0;
  for (int i = 0; i < doc.gridRows; ++i) {
    for (int j = 0; j < doc.gridCols; ++j) {
      // Node (i, j) is stored row-major over gridCols; the pixel flips j and runs over gridRows,
      // e.g. on a 7 × 5 grid node (1, 2) is node 7 and pixel (4 − 2)·7 + 1 = 15.
      const size_t node = size_t(i) * size_t(doc.gridCols) + size_t(j);
      const size_t pixel = size_t(doc.gridCols - 1 - j) * size_t(doc.gridRows) + size_t(i);
      float best = nodata;
      int count = 0;
      // Starts at band 4: the first three are the combined bands, not stations.
      for (size_t s = 3; s < bands.size(); ++s) {
        if (bands[s][pixel] == nodata) continue;
        ++count;
        best = std::max(best, bands[s][pixel]);
      }
      SCOPED_TRACE(testing::Message() << "node " << i << "," << j);
      // With no station value here, best level and station count must be nodata; the SNR band is
      // not checked on this path.
      if (count == 0) {
        EXPECT_EQ(bands[0][pixel], nodata);
        EXPECT_EQ(bands[2][pixel], nodata);
        continue;
      }
      ++covered;
      EXPECT_EQ(bands[0][pixel], best);
      if (Csd(doc)) {
        // For CSD the best level is the combined value and the third band counts the station bands
        // that hold a value.
        EXPECT_EQ(bands[0][pixel], float(doc.combinedValues[node]));
        EXPECT_EQ(bands[1][pixel], nodata);
        EXPECT_EQ(bands[2][pixel], float(count));
      } else {
        EXPECT_EQ(bands[0][pixel], float(doc.gridLevels[node]));
        EXPECT_EQ(bands[1][pixel], float(doc.gridSnr[node]));
        EXPECT_EQ(bands[2][pixel], float(doc.gridOverlap[node]));
      }
    }
  }
  // Requiring more than half the nodes covered keeps an almost all-nodata file from passing the
  // per-node checks.
  EXPECT_GT(covered, doc.gridRows * doc.gridCols / 2);
}

TEST_P(GisExportKinds, GeoPackageLayersHoldTheStationsReadingsPathAndGeometry) {
  const CKindCase& c = GetParam();
  CProcessedSurvey& p = Processed(c.kind);
  // This edit stays in the cached document for any later test of the same kind.
  p.doc.baseStations[0].cellRadius = 512.5f;  // as a reliability question leaves it
  const CTesselData& doc = p.doc;
  CGisFrame frame;
  std::string error;
  ASSERT_TRUE(frame.Make(doc, error)) << error;

  CTempDir out;
  const std::string path = out.File("results.gpkg");
  ASSERT_TRUE(WriteResultsGeoPackage(doc, path, error)) << error;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()), {}), 1) << "no side or temporary files";

  DatasetPtr ds = OpenRead(path, GDAL_OF_VECTOR);
  ASSERT_TRUE(ds);
  // Every layer carries a spatial reference, local only for the floor-plan frame.
  for (const char* name : {"stations", "readings", "walk_path", "contours", "level_areas"}) {
    OGRLayer* layer = ds->GetLayerByName(name);
    ASSERT_TRUE(layer) << name;
    const OGRSpatialReference* srs = layer->GetSpatialRef();
    ASSERT_TRUE(srs) << name;
    EXPECT_EQ(bool(srs->IsLocal()), c.frame == GisFrameKind::LocalMetres) << name;
  }

  // Stations: one feature each, with the document's attributes.
  OGRLayer* stations = ds->GetLayerByName("stations");
  // Features are read in order and matched to stations by index, so the writer's order must follow
  // the document's.
  ASSERT_EQ(stations->GetFeatureCount(), GIntBig(doc.baseStations.size()));
  stations->ResetReading();
  size_t expectedReadings = 0;
  for (size_t s = 0; s < doc.baseStations.size(); ++s) {
    const CAPInfo& bs = doc.baseStations[s];
    // Every station's averaged points add up to the expected readings count.
    expectedReadings += bs.points.size();
    std::unique_ptr<OGRFeature> f(stations->GetNextFeature());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetFieldAsInteger("station"), int(s));
    EXPECT_EQ(f->GetFieldAsString("name"), bs.name);
    EXPECT_EQ(f->GetFieldAsDouble("frequency_mhz"), bs.frequencyMHz);
    EXPECT_EQ(f->GetFieldAsInteger("channel"), bs.channelNumber);
    EXPECT_EQ(f->GetFieldAsInteger("selected"), bs.isSelected ? 1 : 0);
    // The project's own flag, as the summary's isLocated; a station without a model has
    // no model numbers.
    EXPECT_EQ(f->GetFieldAsInteger("located"), bs.isLocated ? 1 : 0);
    const bool model = StationHasModel(doc, s);
    EXPECT_EQ(f->GetFieldAsInteger("has_model"), model ? 1 : 0);
    for (const char* field : {"slope_db", "intercept_db", "shadowing_sigma_db"})
      EXPECT_EQ(bool(f->IsFieldNull(f->GetFieldIndex(field))), !model) << field << " of station " << s;
    if (model) {
      EXPECT_EQ(f->GetFieldAsDouble("slope_db"), bs.pathLossSlopeDb);
      EXPECT_EQ(f->GetFieldAsDouble("intercept_db"), bs.pathLossInterceptDb);
      EXPECT_EQ(f->GetFieldAsDouble("shadowing_sigma_db"), bs.shadowingSigmaDb);
    }
    // cellRadius is a float, widened to double for an exact comparison.
    EXPECT_EQ(f->GetFieldAsDouble("cell_radius_m"), double(bs.cellRadius));
    EXPECT_EQ(f->GetFieldAsInteger("points"), int(bs.points.size()));
    const OGRGeometry* g = f->GetGeometryRef();
    // A station gets a point geometry only if it has a position.
    ASSERT_EQ(g != nullptr, StationHasPosition(doc, s));
    if (g) {
      double x, y;
      frame.ToOutput(bs.position.x, bs.position.y, x, y);
      EXPECT_DOUBLE_EQ(g->toPoint()->getX(), x);
      EXPECT_DOUBLE_EQ(g->toPoint()->getY(), y);
    }
  }

  // Readings: every averaged point, at its place, with its level.
  OGRLayer* readings = ds->GetLayerByName("readings");
  ASSERT_EQ(readings->GetFeatureCount(), GIntBig(expectedReadings));
  readings->ResetReading();
  // The first reading feature is station 0's first point, so readings come station by station.
  std::unique_ptr<OGRFeature> first(readings->GetNextFeature());
  const CData& p0 = doc.baseStations[0].points[0];
  EXPECT_EQ(first->GetFieldAsDouble("level_dbm"), p0.rssiDbm);
  EXPECT_EQ(first->GetFieldAsInteger("readings"), p0.count);
  double x0, y0;
  frame.ToOutput(p0.x, p0.y, x0, y0);
  EXPECT_DOUBLE_EQ(first->GetGeometryRef()->toPoint()->getX(), x0);
  EXPECT_DOUBLE_EQ(first->GetGeometryRef()->toPoint()->getY(), y0);

  // Walk path: a feature per data file, cut at the running totals of pathPointCounts;
  // a CSD file's start/end pairs stay apart, a GPS file is one line.
  OGRLayer* path_ = ds->GetLayerByName("walk_path");
  // pathPointCounts holds running totals; {3, 7} means a first file of 3 points and a second of 4.
  ASSERT_EQ(path_->GetFeatureCount(), GIntBig(doc.pathPointCounts.size()));
  path_->ResetReading();
  int begin = 0;
  for (size_t g = 0; g < doc.pathPointCounts.size(); ++g) {
    SCOPED_TRACE(doc.dataFiles[g].fileName);
    std::unique_ptr<OGRFeature> f(path_->GetNextFeature());
    const int n = doc.pathPointCounts[g] - begin;
    EXPECT_EQ(f->GetFieldAsInteger("points"), n);
    const OGRMultiLineString* lines = f->GetGeometryRef()->toMultiLineString();
    const bool csdFile = doc.dataFiles[g].fileType == kFileCsd;
    // A CSD file of n points gives n / 2 two-point lines, e.g. 8 points make 4 lines; any other
    // file gives one line of n points.
    ASSERT_EQ(lines->getNumGeometries(), csdFile ? n / 2 : 1);
    const OGRLineString* last = lines->getGeometryRef(lines->getNumGeometries() - 1);
    EXPECT_EQ(last->getNumPoints(), csdFile ? 2 : n);
    double x, y;
    // The file's last point sits at its running total minus one in readingsAll.
    const CData& lastPoint = doc.readingsAll[size_t(doc.pathPointCounts[g] - 1)];
    frame.ToOutput(lastPoint.x, lastPoint.y, x, y);
    EXPECT_DOUBLE_EQ(last->getX(last->getNumPoints() - 1), x);
    EXPECT_DOUBLE_EQ(last->getY(last->getNumPoints() - 1), y);
    begin = doc.pathPointCounts[g];
  }

  // Contours and areas: the combined levels, then each selected station's.
  const bool csd = Csd(doc);
  // Eleven evenly spaced boundaries give ten levels: CSD uses the plot range, other kinds the
  // power range.
  const std::vector<double> combinedLevels = csd ? LinSpace(doc.plotMinDbm, doc.plotMaxDbm, 11)
                                                 : LinSpace(doc.powerRangeMinDbm, doc.powerRangeMaxDbm, 11);
  std::vector<int> combinedContourCounts, combinedAreaCounts;
  for (int k = 0; k < 10; ++k) {
    combinedContourCounts.push_back(csd ? doc.combinedContourCounts[size_t(k)] : doc.powerPositions1[size_t(k)].count);
    combinedAreaCounts.push_back(csd ? doc.combinedAreaCounts[size_t(k)] : doc.powerPositions2[size_t(k)].count);
  }
  GIntBig contourFeatures = 0, areaFeatures = 0;
  for (int k = 0; k < 10; ++k) {
    // A level adds one contour feature only if it has segments, since its segments share one
    // multi-line, while every area is its own feature.
    contourFeatures += combinedContourCounts[size_t(k)] > 0;
    areaFeatures += combinedAreaCounts[size_t(k)];
  }
  for (size_t s = 0; s < doc.baseStations.size(); ++s) {
    const CChanInfo& ch = doc.channels[s];
    // Unselected stations and stations without a grid add no features.
    if (!doc.baseStations[s].isSelected || ch.gridValues.empty()) continue;
    for (int k = 0; k < 10; ++k) {
      contourFeatures += ch.levelContourCounts[size_t(k)] > 0;
      areaFeatures += ch.levelAreaCounts[size_t(k)];
    }
  }
  OGRLayer* contours = ds->GetLayerByName("contours");
  OGRLayer* areas = ds->GetLayerByName("level_areas");
  EXPECT_EQ(contours->GetFeatureCount(), contourFeatures);
  EXPECT_EQ(areas->GetFeatureCount(), areaFeatures);
  ASSERT_GT(contourFeatures, 0);

  // The first combined contour feature carries its level and all of its segments.
  contours->SetAttributeFilter("source = 'combined'");
  contours->ResetReading();
  std::unique_ptr<OGRFeature> line(contours->GetNextFeature());
  ASSERT_TRUE(line);
  const int k = line->GetFieldAsInteger("level_index");
  EXPECT_EQ(line->GetFieldAsDouble("level"), combinedLevels[size_t(k)]);
  EXPECT_EQ(line->GetFieldAsInteger("station"), -1);
  // The contour's multi-line holds exactly that level's segment count.
  EXPECT_EQ(line->GetGeometryRef()->toMultiLineString()->getNumGeometries(), combinedContourCounts[size_t(k)]);
}

// Each survey kind is paired with the frame its export should use, and the test name is the kind's
// name.
INSTANTIATE_TEST_SUITE_P(Kinds, GisExportKinds,
                         ::testing::Values(CKindCase{SurveyKind::Gps, GisFrameKind::GeoCodedMap},
                                           CKindCase{SurveyKind::Tlf, GisFrameKind::Geographic},
                                           CKindCase{SurveyKind::Csd, GisFrameKind::LocalMetres},
                                           CKindCase{SurveyKind::Mixed, GisFrameKind::GeoCodedMap}),
                         [](const auto& info) { return std::string(SurveyKindName(info.param.kind)); });

// A small GPS result on a geo-coded map that is not north-up: the geotransform gets
// rotation terms and still puts every node where LocalToGeo does.
struct CRotatedMapProject {
  CScriptedUi ui;
  // Constructed after ui, which it takes by reference.
  CTesselDoc doc{ui};
  CRotatedMapProject() {
    doc.dataKind = kDataGps;
    doc.mapKind = kMapGeo;
    doc.mapLoaded = 1;
    doc.planarPositions = 1;
    doc.metresPerPixelX = 2.0;
    doc.metresPerPixelY = 2.5;
    doc.mapHeightPx = 400;
    // Pixels from latitude/longitude, turned by about 30 degrees.
    const double s = 40000, a = 0.5235987755982988;
    // Clearing first leaves every entry not set below at zero.
    doc.mapTransform = {};
    doc.mapTransform[0] = -s * std::cos(a);  // px from latitude
    doc.mapTransform[1] = s * std::sin(a);   // px from longitude
    doc.mapTransform[3] = 3000;
    doc.mapTransform[4] = -s * std::sin(a);  // py from latitude
    doc.mapTransform[5] = -s * std::cos(a);  // py from longitude
    doc.mapTransform[7] = 5000;
    // A 7 × 5 grid of 35 nodes; with the extents below the spacing is 450 / 6 = 75 along x and 300
    // / 4 = 75 along y.
    doc.gridRows = 7;
    doc.gridCols = 5;
    doc.dataOrigin = CDataGeo{120.0, 80.0};  // y, x
    doc.dataExtent = CDataGeo{300.0, 450.0};
    const size_t n = size_t(doc.gridRows * doc.gridCols);
    for (size_t k = 0; k < n; ++k) {
      // Node 0 gets an uncovered pattern: levels −125, no overlap, white; the test below expects
      // nodata in all three bands there.
      const bool edge = k == 0;  // one node no station covers
      // Every other node's values differ; node 7 has level −67.25, SNR 19.5 and overlap 2, all
      // exact in float.
      doc.gridLevels.push_back(edge ? -125 : -60.25 - double(k));
      doc.gridSnr.push_back(edge ? -125 : 12.5 + double(k));
      doc.gridOverlap.push_back(edge ? 0 : int(k % 3) + 1);
      doc.gridBestColours.push_back(edge ? 0xFFFFFF : 0x0000FF);
    }
    doc.hasResults = doc.coverageReady = doc.resultsValid = 1;
  }
};

TEST(GisGeoTiff, RotatedMapGetsRotationTermsAndEveryNodeLandsWhereLocalToGeoPutsIt) {
  CRotatedMapProject p;
  CTempDir out;
  std::string error;
  ASSERT_TRUE(WriteCoverageGeoTiff(p.doc, out.File("r.tif"), {}, error)) << error;
  DatasetPtr ds = OpenRead(out.File("r.tif"), GDAL_OF_RASTER);
  ASSERT_TRUE(ds);
  double t[6];
  ASSERT_EQ(ds->GetGeoTransform(t), CE_None);
  // A north-up map would have zero rotation terms; here both must be nonzero.
  EXPECT_GT(std::abs(t[2]), 1e-6);
  EXPECT_GT(std::abs(t[4]), 1e-6);
  for (int i = 0; i < p.doc.gridRows; ++i)
    for (int j = 0; j < p.doc.gridCols; ++j) {
      double fx, fy, tx, ty;
      FileNode(t, p.doc, i, j, fx, fy);
      TrueNode(p.doc, GisFrameKind::GeoCodedMap, i, j, tx, ty);
      EXPECT_NEAR(fx, tx, 1e-12) << i << "," << j;
      EXPECT_NEAR(fy, ty, 1e-12) << i << "," << j;
    }
  // Node (0, 0) is the bottom-left pixel and uncovered; node (1, 2) is covered.
  const std::vector<float> best = ReadBand(*ds, kBandBestLevel);
  const std::vector<float> snr = ReadBand(*ds, kBandSnr);
  const std::vector<float> overlap = ReadBand(*ds, kBandStations);
  // Pixel (0, 4) of a 7-wide raster: 4 · 7 = 28.
  const size_t bottomLeft = size_t(p.doc.gridCols - 1) * size_t(p.doc.gridRows);
  EXPECT_EQ(best[bottomLeft], float(kGisNoData));
  EXPECT_EQ(snr[bottomLeft], float(kGisNoData));
  EXPECT_EQ(overlap[bottomLeft], float(kGisNoData));
  const size_t node = 1 * size_t(p.doc.gridCols) + 2;
  // Node (1, 2) is node 7 and pixel 15, as in the loop of the earlier test.
  const size_t pixel = size_t(p.doc.gridCols - 1 - 2) * size_t(p.doc.gridRows) + 1;
  EXPECT_EQ(best[pixel], float(p.doc.gridLevels[node]));
  EXPECT_EQ(snr[pixel], float(p.doc.gridSnr[node]));
  EXPECT_EQ(overlap[pixel], float(p.doc.gridOverlap[node]));
}

// Missing or damaged results: a clear reason, nothing written, the old file untouched.
TEST(GisGeoTiff, RefusesMissingOrDamagedResultsAndLeavesTheTargetAlone) {
  struct Case {
    const char* what;
    std::function<void(CTesselDoc&)> damage;
    CGeoTiffOptions options;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"no coverage yet", [](CTesselDoc& d) { d.hasResults = 0; }, {}, "Plot Contour"},
      {"stale coverage", [](CTesselDoc& d) { d.coverageReady = 0; }, {}, "Plot Contour"},
      {"grid shorter than its size", [](CTesselDoc& d) { d.gridSnr.pop_back(); }, {}, "damaged"},
      {"grid of one row", [](CTesselDoc& d) { d.gridRows = 1; }, {}, "damaged"},
      {"unknown station band", [](CTesselDoc&) {}, {{4}}, "does not exist"},
      {"singular map matrix", [](CTesselDoc& d) { d.mapTransform = {}; }, {}, "transformation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRotatedMapProject p;
    c.damage(p.doc);
    CTempDir out;
    const std::string target = out.File("old.tif");
    {
      // A three-byte file that must survive every failed write unchanged.
      std::FILE* f = std::fopen(target.c_str(), "wb");
      std::fputs("old", f);
      std::fclose(f);
    }
    std::string error;
    EXPECT_FALSE(WriteCoverageGeoTiff(p.doc, target, c.options, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(std::filesystem::file_size(target), 3u);
    // Still one file: no temporary or side file is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()), {}), 1);
  }
}

TEST(GisGeoTiff, StationBandNeedsTheStationsGrid) {
  CRotatedMapProject p;
  CAPInfo bs;
  bs.name = "RV9";
  p.doc.baseStations.push_back(bs);
  p.doc.channels.emplace_back();
  std::string error;
  CTempDir out;
  // The station exists, but its channel has no grid, so a band for it cannot be filled.
  EXPECT_FALSE(WriteCoverageGeoTiff(p.doc, out.File("s.tif"), {{0}}, error));
  EXPECT_NE(error.find("RV9"), std::string::npos) << error;
  EXPECT_NE(error.find("no coverage grid"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(out.File("s.tif")));
}

// The rotated project with one processed station, its walk and one combined contour.
void AddStationAndGeometry(CTesselDoc& doc) {
  CAPInfo bs;
  bs.name = "RV1";
  bs.isSelected = 1;
  // 25 points clears the 21-point minimum for non-CSD data.
  for (int k = 0; k < 25; ++k) bs.points.emplace_back(150.0 + k, 100.0 + 10 * k, -70.0 - k, 3);
  doc.baseStations.push_back(bs);
  doc.channels.emplace_back();
  doc.readingsAll = {CData(130, 90, -70, 1), CData(140, 95, -71, 1), CData(150, 99, -72, 1)};
  // One file whose total of 3 matches the three readings above.
  doc.pathPointCounts = {3};
  doc.dataFiles.emplace_back("drive.klf", "/data/drive.klf", kFileKlf);
  doc.powerContours = {CData_Contour(100, 200, 110, 210)};
  doc.powerPositions1.resize(10);
  // One combined contour counted at level 4, matching the single stored segment; no combined areas
  // are counted.
  doc.powerPositions1[4].count = 1;
  doc.powerPositions2.resize(10);
}

TEST(GisGeoPackage, WritesAHandBuiltProjectThroughTheRotatedMap) {
  CRotatedMapProject p;
  AddStationAndGeometry(p.doc);
  CTempDir out;
  std::string error;
  ASSERT_TRUE(WriteResultsGeoPackage(p.doc, out.File("r.gpkg"), error)) << error;
  DatasetPtr ds = OpenRead(out.File("r.gpkg"), GDAL_OF_VECTOR);
  ASSERT_TRUE(ds);
  // Only the station's 25 averaged points count as readings, not the three walk points.
  EXPECT_EQ(ds->GetLayerByName("readings")->GetFeatureCount(), 25);
  // The station's channel has no grid, so only the combined contour is written.
  EXPECT_EQ(ds->GetLayerByName("contours")->GetFeatureCount(), 1);
  EXPECT_EQ(ds->GetLayerByName("level_areas")->GetFeatureCount(), 0);
  std::unique_ptr<OGRFeature> f(ds->GetLayerByName("contours")->GetNextFeature());
  EXPECT_EQ(f->GetFieldAsDouble("level"), -84.0);  // level 4 of -120 .. -30
  const OGRLineString* line = f->GetGeometryRef()->toMultiLineString()->getGeometryRef(0);
  double lon = 0, lat = 0;
  CSilentFeedback quiet;
  ASSERT_TRUE(LocalToGeo(p.doc, 110, 210, lon, lat, quiet));  // the segment's second end (x2, y2)
  EXPECT_DOUBLE_EQ(line->getX(1), lon);
  EXPECT_DOUBLE_EQ(line->getY(1), lat);
}

TEST(GisGeoPackage, RefusesDamagedGeometryAndWritesNothing) {
  struct Case {
    const char* what;
    std::function<void(CTesselDoc&)> damage;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"path counts beyond the points", [](CTesselDoc& d) { d.pathPointCounts = {5}; }, "walk path is damaged"},
      {"path counts going back", [](CTesselDoc& d) { d.pathPointCounts = {2, 1}; }, "walk path is damaged"},
      {"more contours counted than stored", [](CTesselDoc& d) { d.powerPositions1[2].count = 4; },
       "combined coverage is damaged"},
      {"a negative count", [](CTesselDoc& d) { d.powerPositions2[0].count = -1; }, "combined coverage is damaged"},
      {"not processed", [](CTesselDoc& d) { d.resultsValid = d.hasResults = 0; }, "Done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRotatedMapProject p;
    AddStationAndGeometry(p.doc);
    c.damage(p.doc);
    CTempDir out;
    std::string error;
    EXPECT_FALSE(WriteResultsGeoPackage(p.doc, out.File("r.gpkg"), error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Nothing at all is created, not even a partial file.
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
  }
}

TEST(GisGeoPackage, RefusesAProjectWithoutStations) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  CTempDir out;
  std::string error;
  EXPECT_FALSE(WriteResultsGeoPackage(doc, out.File("r.gpkg"), error));
  EXPECT_NE(error.find("no base stations"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

// The File-menu flows: the path is asked through the UI services; failures are told.
TEST(GisExportFlows, AskThePathWriteAndTellWhenNothingCanBeWritten) {
  CRotatedMapProject p;
  CTempDir out;
  // Queues the path the save dialog returns.
  p.ui.saveFiles.push_back(ChoiceFor(out.File("menu.tif")));
  EXPECT_TRUE(ExportCoverageGeoTiff(p.doc));
  EXPECT_TRUE(std::filesystem::exists(out.File("menu.tif")));
  EXPECT_NE(p.ui.saveFilters.back().find("*.tif"), std::string::npos);

  // A cancelled dialog returns false without showing a message.
  p.ui.saveFiles.push_back(std::nullopt);  // cancelled
  EXPECT_FALSE(ExportCoverageGeoTiff(p.doc));
  EXPECT_TRUE(p.ui.messages.empty());

  // Nothing to write: told before any save dialog.
  const size_t dialogs = p.ui.saveFilters.size();
  p.doc.hasResults = 0;
  EXPECT_FALSE(ExportCoverageGeoTiff(p.doc));
  ASSERT_EQ(p.ui.messages.size(), 1u);
  EXPECT_EQ(p.ui.messages[0].title, "GeoTIFF Export");
  EXPECT_NE(p.ui.messages[0].text.find("Plot Contour"), std::string::npos);
  EXPECT_EQ(p.ui.messages[0].icon, MsgIcon::Error);

  // This project has no stations, so the GeoPackage export refuses too.
  EXPECT_FALSE(ExportResultsGeoPackage(p.doc));  // no stations
  ASSERT_EQ(p.ui.messages.size(), 2u);
  EXPECT_EQ(p.ui.messages[1].title, "GeoPackage Export");
  EXPECT_EQ(p.ui.saveFilters.size(), dialogs);
}

// A write that fails (the folder is gone) is told after the dialog, once the worker
// that writes has ended.
TEST(GisExportFlows, AFailedWriteIsTold) {
  CRotatedMapProject p;
  CTempDir out;
  // The folder does not exist, so the write started after the dialog must fail.
  p.ui.saveFiles.push_back(ChoiceFor(out.File("missing/menu.tif")));
  // True only means the write was handed to the worker; its failure arrives as a message.
  EXPECT_TRUE(ExportCoverageGeoTiff(p.doc));  // the write was started
  EXPECT_EQ(std::count(p.ui.events.begin(), p.ui.events.end(), "StartWorker"), 1);
  ASSERT_EQ(p.ui.messages.size(), 1u);
  EXPECT_NE(p.ui.messages[0].text.find("menu.tif"), std::string::npos) << p.ui.messages[0].text;
  // The failed write leaves the folder empty.
  EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

}  // namespace
