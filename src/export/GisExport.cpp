/*
 * Writes the combined coverage grid as a multi-band GeoTIFF through GDAL, and runs the File-menu
 * exports on a worker thread. GeoTiffProblem validates everything up front: the grid and its
 * values, the output frame, the affine transform, and any requested station bands. CGisFrame
 * decides the coordinates written: the survey's latitude and longitude, the floor plan's local
 * metres, or a geo-coded map's local frame converted through LocalToGeo. CoverageBands turns node
 * values into float bands in raster order, with no-data where no station covers a node.
 * WriteCoverageGeoTiff creates the dataset at a staged path, sets its reference, metadata and
 * bands, and only then commits it over the target.
 */
#include "export/GisExport.h"

#include <functional>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "analysis/NodeBox.h"
#include "analysis/NearestPoints.h"
#include "analysis/Regression.h"
#include "analysis/StationGrids.h"
#include "document/TesselDoc.h"
#include "export/GisPlumbing.h"
#include "mapping/Coordinates.h"
#include "model/BinaryFile.h"
#include "model/NumberText.h"

using namespace gis;

namespace {

// The GPS run stores these values at uncovered nodes, so CoverageBands uses them to recognise
// nodes with no coverage.
constexpr double kGpsUncoveredLevel = -125;  // what the GPS run stores at a node no station covers
constexpr COLORREF kUncoveredColour = 0xFFFFFF;
constexpr int kLevelCount = 10;

// ---- Grid checks -----------------------------------------------------------------------------

size_t NodeCount(const CTesselData& doc) { return size_t(doc.gridRows) * size_t(doc.gridCols); }

// Why the combined results cannot be written, or empty when they can.
std::string CoverageProblem(const CTesselData& doc) {
  if (!doc.hasResults) return "There is no combined coverage yet. Run \"Plot Contour\" first.";
  if (!doc.coverageReady)
    return "The combined coverage no longer matches the selected stations. Run \"Plot Contour\" again.";
  // At least two nodes are needed on each axis because NodeX and NodeY divide by one less than the
  // count. The product is formed in long long so the limit check itself cannot overflow int.
  if (doc.gridRows < 2 || doc.gridCols < 2 || (long long)doc.gridRows * doc.gridCols > kMaxGridNodes)
    return "The combined coverage grid is damaged (it has no valid size).";
  const size_t nodes = NodeCount(doc);
  // CSD results keep one combined value per node. GPS results need three full grids: level, SNR
  // and overlap.
  const bool whole = CsdResults(doc) ? doc.combinedValues.size() == nodes
                                     : doc.gridLevels.size() == nodes && doc.gridSnr.size() == nodes &&
                                           doc.gridOverlap.size() == nodes;
  if (!whole) return "The combined coverage grid is damaged (its values do not fill the grid).";
  if (!(doc.dataExtent.x > 0) || !(doc.dataExtent.y > 0) || !std::isfinite(doc.dataExtent.x) ||
      !std::isfinite(doc.dataExtent.y))
    return "The combined coverage grid is damaged (its area is empty).";
  return {};
}

// Node positions exactly as the coverage runs compute them.
double NodeX(const CTesselData& doc, int i) { return doc.dataOrigin.x + i * doc.dataExtent.x / (doc.gridRows - 1); }
// Node i runs along x over gridRows and node j runs along y over gridCols. For example, an origin
// of 0, an extent of 100 and 5 rows put node i at 25 * i.
double NodeY(const CTesselData& doc, int j) { return doc.dataOrigin.y + j * doc.dataExtent.y / (doc.gridCols - 1); }

bool InBox(const CTesselData& doc, const CAPInfo& bs, double x, double y) {
  return StationNodeBox(doc, bs).Holds(x, y);
}

// Stations that the CSD run evaluated (selected, at least 11 points).
bool CsdEligible(const CAPInfo& bs) { return bs.isSelected && bs.points.size() >= 11; }

// A station's level at data-frame position (x, y): the blend of interpolation and model
// that the combined runs evaluate for it.
class CStationSampler {
 public:
  // The sampler keeps a reference to the station, so it must not outlive it. The nearest-point
  // index and the level list are built once here and then reused for every node.
  CStationSampler(const CTesselData& doc, const CAPInfo& bs)
      : bs_(bs), planar_(doc.planarPositions != 0), csd_(CsdResults(doc)), index_(bs.points, planar_) {
    levels_.reserve(bs.points.size());
    for (const CData& p : bs.points) levels_.push_back(p.rssiDbm);
  }
  double LevelAt(double x, double y) const {
    // The nearest-point search takes its coordinates as (y, x).
    const double v = IdwOfNearest(index_.Find(y, x), levels_.data(), 2);
    if (csd_) {
      // The CSD model blend is used only for a located station whose path-loss slope lies strictly
      // between -100 and -10. Any other station gets the pure interpolated value. The distance is
      // then measured as planar.
      if (!(bs_.isLocated && -100 < bs_.pathLossSlopeDb && bs_.pathLossSlopeDb < -10)) return v;
      const double r = PositionDistance(true, y, x, bs_.position.y, bs_.position.x);
      return BlendCsdModel(v, bs_.pathLossSlopeDb, bs_.pathLossInterceptDb, r);
    }
    // For GPS data a slope that is not negative, NaN included, also leaves the interpolated value
    // unblended.
    if (!(bs_.pathLossSlopeDb < 0)) return v;
    const double r = PositionDistance(planar_, y, x, bs_.position.y, bs_.position.x);
    return BlendGpsModel(v, bs_.pathLossSlopeDb, bs_.pathLossInterceptDb, r);
  }

 private:
  const CAPInfo& bs_;
  bool planar_;
  bool csd_;
  CNearestIndex index_;
  std::vector<double> levels_;
};

// ---- Raster bands ----------------------------------------------------------------------------

struct CBand {
  std::string description;
  std::string unit;
  // Bands are single-precision floats because the dataset is created as Float32.
  std::vector<float> values;  // raster order: row r (north first), column c
};

// Band values in raster order from node values (node (i, j) at i * cols + j).
template <class NodeValue>
std::vector<float> RasterOrder(const CTesselData& doc, NodeValue value) {
  // The raster is gridRows pixels wide and gridCols pixels high.
  const int rows = doc.gridRows, cols = doc.gridCols;
  std::vector<float> out(NodeCount(doc));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) out[size_t(cols - 1 - j) * size_t(rows) + size_t(i)] = float(value(i, j));
  return out;
}

std::vector<CBand> CoverageBands(const CTesselData& doc, const CGeoTiffOptions& options) {
  // Bands 0 to 2 are always present (level, SNR, covering stations); one extra band follows for
  // each requested station.
  const int cols = doc.gridCols;
  std::vector<CBand> bands(3);
  bands[0] = {"best level", "dBm", {}};
  bands[2] = {"covering stations", "stations", {}};
  if (CsdResults(doc)) {
    // The CSD run keeps only the strongest level; the count is that of the stations whose
    // box holds the node, as the run counted them.
    std::vector<int> count(NodeCount(doc), 0);
    // Only selected stations with at least 11 points are counted, because those are the ones the
    // CSD run evaluated.
    for (const CAPInfo& bs : doc.baseStations) {
      if (!CsdEligible(bs)) continue;
      for (int i = 0; i < doc.gridRows; ++i)
        for (int j = 0; j < cols; ++j)
          if (InBox(doc, bs, NodeX(doc, i), NodeY(doc, j))) ++count[size_t(i) * size_t(cols) + size_t(j)];
    }
    auto at = [&](int i, int j) { return size_t(i) * size_t(cols) + size_t(j); };
    bands[0].values =
        RasterOrder(doc, [&](int i, int j) { return count[at(i, j)] ? doc.combinedValues[at(i, j)] : kGisNoData; });
    // The CSD run has no SNR grid, so this band is filled entirely with no-data to keep the band
    // layout the same for both survey kinds.
    bands[1] = {"signal-to-noise ratio (not computed for CSD surveys)", "dB",
                std::vector<float>(NodeCount(doc), float(kGisNoData))};
    bands[2].values =
        RasterOrder(doc, [&](int i, int j) { return count[at(i, j)] ? double(count[at(i, j)]) : kGisNoData; });
  } else {
    auto at = [&](int i, int j) { return size_t(i) * size_t(cols) + size_t(j); };
    // A node no station covers is stored as -125 dBm, overlap 0 and white.
    auto covered = [&](size_t k) {
      // When the colour grid does not match the level grid in size, every node is treated as
      // white. A node is then uncovered only when the level is exactly -125 and the overlap is 0.
      const bool white =
          doc.gridBestColours.size() != doc.gridLevels.size() || doc.gridBestColours[k] == kUncoveredColour;
      return !(doc.gridLevels[k] == kGpsUncoveredLevel && doc.gridOverlap[k] == 0 && white);
    };
    bands[0].values =
        RasterOrder(doc, [&](int i, int j) { return covered(at(i, j)) ? doc.gridLevels[at(i, j)] : kGisNoData; });
    bands[1] = {"signal-to-noise ratio", "dB",
                RasterOrder(doc, [&](int i, int j) { return covered(at(i, j)) ? doc.gridSnr[at(i, j)] : kGisNoData; })};
    bands[2].description = "covering stations at or above the power range bottom";
    bands[2].values = RasterOrder(
        doc, [&](int i, int j) { return covered(at(i, j)) ? double(doc.gridOverlap[at(i, j)]) : kGisNoData; });
  }
  // Station indices are assumed checked already: GeoTiffProblem rejects missing stations and
  // stations without grids.
  for (int s : options.stationBands) {
    const CAPInfo& bs = doc.baseStations[size_t(s)];
    CStationSampler sampler(doc, bs);
    CBand band;
    band.description = "level of station " + std::to_string(s) + (bs.name.empty() ? "" : ": " + bs.name);
    band.unit = "dBm";
    band.values = RasterOrder(doc, [&](int i, int j) {
      const double x = NodeX(doc, i), y = NodeY(doc, j);
      // A station contributes only inside its node box; outside the box the band holds no-data.
      return InBox(doc, bs, x, y) ? sampler.LevelAt(x, y) : kGisNoData;
    });
    bands.push_back(std::move(band));
  }
  return bands;
}

}  // namespace

// ---- Frame --------------------------------------------------------------------------------------

bool CGisFrame::Make(const CTesselData& doc, std::string& error) {
  // The frame keeps a pointer to the document, so it is only valid while the document lives.
  doc_ = &doc;
  if (!doc.planarPositions) {
    kind_ = GisFrameKind::Geographic;
    return true;
  }
  if (doc.mapKind != kMapGeo) {
    kind_ = GisFrameKind::LocalMetres;
    return true;
  }
  kind_ = GisFrameKind::GeoCodedMap;
  CSilentFeedback quiet;
  double lon = 0, lat = 0;
  // The geo-coded frame needs nonzero pixel scales and a finite conversion of the local origin.
  // Without both there is no latitude and longitude to write.
  if (!(doc.metresPerPixelX != 0 && doc.metresPerPixelY != 0) || !LocalToGeo(doc, 0, 0, lon, lat, quiet) ||
      !std::isfinite(lon) || !std::isfinite(lat)) {
    error = "The map's transformation cannot be inverted, so its positions have no latitude and longitude.";
    return false;
  }
  return true;
}

void CGisFrame::ToOutput(double x, double y, double& outX, double& outY) const {
  // In the geographic and local-metre frames the data coordinates are written as they are.
  if (kind_ != GisFrameKind::GeoCodedMap) {
    outX = x;
    outY = y;
    return;
  }
  CSilentFeedback quiet;  // Make() checked the matrix
  double lon = 0, lat = 0;
  LocalToGeo(*doc_, x, y, lon, lat, quiet);
  outX = lon;
  outY = lat;
}

std::string CGisFrame::Description() const {
  switch (kind_) {
    case GisFrameKind::Geographic: return "latitude and longitude (WGS 84) as the survey logs record them";
    case GisFrameKind::GeoCodedMap:
      return "latitude and longitude (WGS 84) of the map's local frame, through the map's transformation";
    case GisFrameKind::LocalMetres:
      return "local engineering frame of the floor plan: metres from the map's lower-left corner, x to the right, "
             "y upwards; no geographic position";
  }
  return {};
}

// ---- GeoTIFF ------------------------------------------------------------------------------------

bool CoverageGeoTransform(const CTesselData& doc, const CGisFrame& frame, std::array<double, 6>& t,
                          std::string& error) {
  // The grid is checked first because the node positions below depend on its size and extent.
  error = CoverageProblem(doc);
  if (!error.empty()) return false;
  const int rows = doc.gridRows, cols = doc.gridCols;
  // Three nodes fix the affine map: top-left (pixel centre (0.5, 0.5)), top-right
  // (rows - 0.5, 0.5) and bottom-left (0.5, cols - 0.5).
  double tlx, tly, trx, try_, blx, bly;
  // The top-left pixel is the northmost node (0, cols - 1), since raster rows run from the north.
  frame.ToOutput(NodeX(doc, 0), NodeY(doc, cols - 1), tlx, tly);
  frame.ToOutput(NodeX(doc, rows - 1), NodeY(doc, cols - 1), trx, try_);
  frame.ToOutput(NodeX(doc, 0), NodeY(doc, 0), blx, bly);
  // t1 and t4 step one raster column (one node in i), and t2 and t5 step one raster row (one node
  // in j southwards). The origin is moved back half a pixel so each pixel centre falls on a node.
  // For example, local metres with an extent of 100 by 50 on 5 by 3 nodes give t1 = 25, t5 = -25,
  // t0 = -12.5 and t3 = 62.5. Pixel centre (0.5, 0.5) then maps to (0, 50).
  t[1] = (trx - tlx) / (rows - 1);
  t[4] = (try_ - tly) / (rows - 1);
  t[2] = (blx - tlx) / (cols - 1);
  t[5] = (bly - tly) / (cols - 1);
  t[0] = tlx - 0.5 * t[1] - 0.5 * t[2];
  t[3] = tly - 0.5 * t[4] - 0.5 * t[5];
  for (double v : t)
    if (!std::isfinite(v)) {
      error = "The combined coverage grid is damaged (its position is not a number).";
      return false;
    }
  return true;
}

std::string GeoTiffProblem(const CTesselData& doc, const CGeoTiffOptions& options) {
  std::string error;
  CGisFrame frame;
  std::array<double, 6> transform{};
  if (!frame.Make(doc, error) || !CoverageGeoTransform(doc, frame, transform, error)) return error;
  for (int s : options.stationBands) {
    // An index is refused when it is out of range, and also whenever the station lists are not
    // parallel.
    if (s < 0 || size_t(s) >= doc.baseStations.size() || !doc.StationsParallel())
      return "Station " + std::to_string(s) + " does not exist.";
    if (!StationHasGrid(doc, size_t(s)))
      return "Station " + std::to_string(s) + " (" + doc.baseStations[size_t(s)].name +
             ") has no coverage grid. Press \"Done\" to process it first.";
  }
  return {};
}

std::vector<int> StationsWithGrids(const CTesselData& doc) {
  std::vector<int> out;
  // When the station lists are not parallel, no station is offered at all.
  if (!doc.StationsParallel()) return out;
  for (size_t s = 0; s < doc.baseStations.size(); ++s)
    if (doc.baseStations[s].isSelected && StationHasGrid(doc, s)) out.push_back(int(s));
  return out;
}

bool WriteCoverageGeoTiff(const CTesselData& doc, const std::string& path, const CGeoTiffOptions& options,
                          std::string& error) {
  // The frame and transform built while checking are discarded, so they are built again below.
  error = GeoTiffProblem(doc, options);
  if (!error.empty()) return false;
  CGisFrame frame;
  std::array<double, 6> transform{};
  if (!frame.Make(doc, error) || !CoverageGeoTransform(doc, frame, transform, error)) return false;
  const std::vector<CBand> bands = CoverageBands(doc, options);

  RegisterGdal();
  CGdalQuiet quiet;
  GDALDriver* driver = WritingDriver("GTiff", "GeoTIFF", error);
  if (!driver) return false;
  CStagedGdalFile staged;
  if (!staged.Open(path, ".tif", error)) return false;
  {
    // GDAL's floating-point predictor (3) suits the Float32 bands written under DEFLATE. The
    // option list is freed right after Create.
    char** creation = nullptr;
    creation = CSLSetNameValue(creation, "COMPRESS", "DEFLATE");
    creation = CSLSetNameValue(creation, "PREDICTOR", "3");
    // The dataset's width is the row count and its height the column count, which matches
    // RasterOrder.
    DatasetPtr ds(driver->Create(staged.StagePath().c_str(), doc.gridRows, doc.gridCols, int(bands.size()),
                                 GDT_Float32, creation));
    CSLDestroy(creation);
    if (!ds) return GdalFailed(path, error);
    OGRSpatialReference srs;
    bool ok = MakeSpatialRef(frame, srs) && ds->SetSpatialRef(&srs) == CE_None &&
              ds->SetGeoTransform(transform.data()) == CE_None;
    // "Point" says each pixel value belongs to a node at the pixel's centre, not to an area.
    ds->SetMetadataItem("AREA_OR_POINT", "Point");
    SetFrameMetadata(*ds, frame);
    ds->SetMetadataItem("VELTRANO_GRID",
                        (std::to_string(doc.gridRows) + " x " + std::to_string(doc.gridCols) +
                         " nodes; a pixel centre is a node, its value is not an area mean")
                            .c_str());
    ds->SetMetadataItem("VELTRANO_SURVEY", CsdResults(doc) ? "CSD" : "GPS");
    ds->SetMetadataItem("VELTRANO_POWER_RANGE_DBM",
                        (FormatNumber("%.10g", doc.powerRangeMinDbm) + " " +
                         FormatNumber("%.10g", doc.powerRangeMaxDbm))
                            .c_str());
    // Writing stops at the first band that fails. The ok flag then makes CloseFilled report the
    // failure.
    for (size_t b = 0; ok && b < bands.size(); ++b) {
      GDALRasterBand* band = ds->GetRasterBand(int(b) + 1);
      band->SetDescription(bands[b].description.c_str());
      // GDAL's write call takes a non-const buffer even when writing, hence the const_cast.
      ok = band->SetNoDataValue(kGisNoData) == CE_None && band->SetUnitType(bands[b].unit.c_str()) == CE_None &&
           band->RasterIO(GF_Write, 0, 0, doc.gridRows, doc.gridCols, const_cast<float*>(bands[b].values.data()),
                          doc.gridRows, doc.gridCols, GDT_Float32, 0, 0, nullptr) == CE_None;
    }
    // The dataset is closed inside this block, so the staged file is complete before Commit moves
    // it over the target.
    if (!CloseFilled(std::move(ds), ok, path, error)) return false;
  }
  return staged.Commit(error);
}

// ---- File-menu flows ----------------------------------------------------------------------------

namespace {

// The file is chosen on the calling thread; the writing, which reads the whole project,
// runs on a worker behind the progress window while the window stays locked against
// edits. What went wrong is shown once the worker has ended.
bool ExportOnWorker(CTesselDoc& doc, const std::string& problem, const char* extension, const char* filter,
                    const char* dialogTitle, const char* title, const char* progressText, const char* savedText,
                    std::function<bool(const CTesselData&, const std::string&, std::string&)> write) {
  // A known problem is shown before any dialog, so the user is not asked for a file that cannot be
  // written.
  if (!problem.empty()) {
    doc.ui.ShowMessage(problem, title, MsgIcon::Error);
    return false;
  }
  auto choice = doc.ui.AskSaveFile(extension, filter, dialogTitle);
  if (!choice) return false;
  // The error text is shared between the worker and the completion callback, so it outlives this
  // call. The document is captured by reference and must stay alive until the worker ends.
  auto error = std::make_shared<std::string>();
  const std::string path = choice->path;
  const std::string caption = title;
  doc.ui.StartWorker(
      [&doc, path, error, progressText, write = std::move(write)] {
        IProgress& progress = doc.ui.GraphProgress();
        progress.ResetCancelled();
        progress.SetText(progressText);
        progress.SetPosition(0);
        progress.Show();
        const bool written = write(doc, path, *error);
        progress.SetPosition(100);
        progress.Hide();
        // The worker reports 0 for written and 1 for failed; the completion callback picks the
        // status line or the error message from that.
        return written ? 0 : 1;
      },
      [&doc, error, caption, path, saved = std::string(savedText)](int result) {
        if (result != 0)
          doc.ui.ShowMessage(*error, caption, MsgIcon::Error);
        else
          doc.ui.ShowStatus(saved + path);
      });
  // True means the export was started, not that the file has been written.
  return true;
}

}  // namespace

bool ExportCoverageGeoTiff(CTesselDoc& doc) {
  // Default-constructed options are passed both to the check and to the writer, which receives its
  // own copy.
  CGeoTiffOptions options;
  return ExportOnWorker(doc, GeoTiffProblem(doc, options), "tif", "GeoTIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||",
                        "Export GeoTIFF", "GeoTIFF Export", "Writing GeoTIFF...", "Saved the coverage GeoTIFF to ",
                        [options](const CTesselData& d, const std::string& path, std::string& error) {
                          return WriteCoverageGeoTiff(d, path, options, error);
                        });
}

bool ExportResultsGeoPackage(CTesselDoc& doc) {
  // The GeoPackage export uses the same worker flow, with its own check and writer.
  return ExportOnWorker(doc, GeoPackageProblem(doc), "gpkg",
                        "GeoPackage Files (*.gpkg)|*.gpkg|All Files (*.*)|*.*||", "Export GeoPackage", "GeoPackage Export",
                        "Writing GeoPackage...", "Saved the results GeoPackage to ",
                        [](const CTesselData& d, const std::string& path, std::string& error) {
                          return WriteResultsGeoPackage(d, path, error);
                        });
}
