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
#include "mapping/Coordinates.h"
#include "model/BinaryFile.h"
#include "model/NumberText.h"

namespace {

constexpr double kGpsUncoveredLevel = -125;  // what the GPS run stores at a node no station covers
constexpr COLORREF kUncoveredColour = 0xFFFFFF;
constexpr int kLevelCount = 10;
constexpr const char* kLocalFrameName = "Veltrano map frame (metres from the map's lower-left corner)";

// ---- GDAL plumbing ---------------------------------------------------------------------------

void RegisterGdal() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

// Keeps GDAL's messages off the terminal while a writer runs (they come back as the
// writer's error text) and stops it writing side files (.aux.xml) beside the
// temporary file, which would not follow the rename.
class CGdalQuiet {
 public:
  CGdalQuiet() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
  }
  ~CGdalQuiet() {
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr);
    CPLPopErrorHandler();
  }
  CGdalQuiet(const CGdalQuiet&) = delete;
  CGdalQuiet& operator=(const CGdalQuiet&) = delete;
};

std::string GdalReason() {
  const char* text = CPLGetLastErrorMsg();
  return text && *text ? text : "unknown error";
}

struct CDatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(GDALDataset::ToHandle(ds)); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, CDatasetCloser>;

// GDAL's driver of the given name (once registered), or null with the error text naming the format.
GDALDriver* WritingDriver(const char* driverName, const std::string& format, std::string& error) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
  if (!driver) error = format + " writing is not available.";
  return driver;
}

// Sets the error text for a failed write of path from GDAL's last message; false, to return.
bool GdalFailed(const std::string& path, std::string& error) {
  error = "Cannot write " + path + ": " + GdalReason();
  return false;
}

// Closes a dataset once filled (ok) or abandoned. Closing writes what is still buffered; a
// failure there shows as an error.
bool CloseFilled(DatasetPtr ds, bool ok, const std::string& path, std::string& error) {
  if (!ok) return GdalFailed(path, error);
  CPLErrorReset();
  ds.reset();
  if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal) return GdalFailed(path, error);
  return true;
}

// A file GDAL writes under a temporary name beside the target, renamed over the target
// once closed and on disk. The project's safe writer reserves a unique name; GDAL
// writes to that name plus the format's extension (its drivers want the extension and
// some refuse to create over an existing file).
class CStagedGdalFile {
 public:
  ~CStagedGdalFile() {
    if (!stagePath_.empty()) ::unlink(stagePath_.c_str());
  }
  bool Open(const std::string& target, const std::string& extension, std::string& error) {
    target_ = target;
    if (!reservation_.Open(target)) {
      error = reservation_.ErrorText();
      return false;
    }
    stagePath_ = reservation_.TempPath() + extension;
    return true;
  }
  const std::string& StagePath() const { return stagePath_; }
  // Call after the dataset was closed.
  bool Commit(std::string& error) {
    int fd = ::open(stagePath_.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
      if (fd >= 0) ::close(fd);
      error = "Cannot write " + target_;
      return false;
    }
    ::close(fd);
    if (::rename(stagePath_.c_str(), target_.c_str()) != 0) {
      error = "Cannot replace " + target_;
      return false;
    }
    stagePath_.clear();
    reservation_.Abort();
    return true;
  }

 private:
  CSafeFileWriter reservation_;
  std::string target_;
  std::string stagePath_;
};

bool MakeSpatialRef(const CGisFrame& frame, OGRSpatialReference& srs) {
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (frame.Kind() == GisFrameKind::LocalMetres) {
    srs.SetLocalCS(kLocalFrameName);
    return srs.SetLinearUnits(SRS_UL_METER, 1.0) == OGRERR_NONE;
  }
  return srs.importFromEPSG(4326) == OGRERR_NONE;
}

// ---- Grid checks -----------------------------------------------------------------------------

bool CsdResults(const CTesselData& doc) { return doc.dataKind >= kDataCsd; }

size_t NodeCount(const CTesselData& doc) { return size_t(doc.gridRows) * size_t(doc.gridCols); }

// Why the combined results cannot be written, or empty when they can.
std::string CoverageProblem(const CTesselData& doc) {
  if (!doc.hasResults) return "There is no combined coverage yet. Run \"Plot Contour\" first.";
  if (!doc.coverageReady)
    return "The combined coverage no longer matches the selected stations. Run \"Plot Contour\" again.";
  if (doc.gridRows < 2 || doc.gridCols < 2 || (long long)doc.gridRows * doc.gridCols > kMaxGridNodes)
    return "The combined coverage grid is damaged (it has no valid size).";
  const size_t nodes = NodeCount(doc);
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
  CStationSampler(const CTesselData& doc, const CAPInfo& bs)
      : bs_(bs), planar_(doc.planarPositions != 0), csd_(CsdResults(doc)), index_(bs.points, planar_) {
    levels_.reserve(bs.points.size());
    for (const CData& p : bs.points) levels_.push_back(p.rssiDbm);
  }
  double LevelAt(double x, double y) const {
    const double v = IdwOfNearest(index_.Find(y, x), levels_.data(), 2);
    if (csd_) {
      if (!(bs_.isLocated && -100 < bs_.pathLossSlopeDb && bs_.pathLossSlopeDb < -10)) return v;
      const double r = PositionDistance(true, y, x, bs_.position.y, bs_.position.x);
      return BlendCsdModel(v, bs_.pathLossSlopeDb, bs_.pathLossInterceptDb, r);
    }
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

bool StationHasGrid(const CTesselData& doc, size_t s) {
  const CAPInfo& bs = doc.baseStations[s];
  const CChanInfo& ch = doc.channels[s];
  return bs.points.size() >= 3 && bs.gridRows > 0 && bs.gridCols > 0 &&
         ch.gridValues.size() == size_t(bs.gridRows) * size_t(bs.gridCols);
}

// ---- Raster bands ----------------------------------------------------------------------------

struct CBand {
  std::string description;
  std::string unit;
  std::vector<float> values;  // raster order: row r (north first), column c
};

// Band values in raster order from node values (node (i, j) at i * cols + j).
template <class NodeValue>
std::vector<float> RasterOrder(const CTesselData& doc, NodeValue value) {
  const int rows = doc.gridRows, cols = doc.gridCols;
  std::vector<float> out(NodeCount(doc));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) out[size_t(cols - 1 - j) * size_t(rows) + size_t(i)] = float(value(i, j));
  return out;
}

std::vector<CBand> CoverageBands(const CTesselData& doc, const CGeoTiffOptions& options) {
  const int cols = doc.gridCols;
  std::vector<CBand> bands(3);
  bands[0] = {"best level", "dBm", {}};
  bands[2] = {"covering stations", "stations", {}};
  if (CsdResults(doc)) {
    // The CSD run keeps only the strongest level; the count is that of the stations whose
    // box holds the node, as the run counted them.
    std::vector<int> count(NodeCount(doc), 0);
    for (const CAPInfo& bs : doc.baseStations) {
      if (!CsdEligible(bs)) continue;
      for (int i = 0; i < doc.gridRows; ++i)
        for (int j = 0; j < cols; ++j)
          if (InBox(doc, bs, NodeX(doc, i), NodeY(doc, j))) ++count[size_t(i) * size_t(cols) + size_t(j)];
    }
    auto at = [&](int i, int j) { return size_t(i) * size_t(cols) + size_t(j); };
    bands[0].values =
        RasterOrder(doc, [&](int i, int j) { return count[at(i, j)] ? doc.combinedValues[at(i, j)] : kGisNoData; });
    bands[1] = {"signal-to-noise ratio (not computed for CSD surveys)", "dB",
                std::vector<float>(NodeCount(doc), float(kGisNoData))};
    bands[2].values =
        RasterOrder(doc, [&](int i, int j) { return count[at(i, j)] ? double(count[at(i, j)]) : kGisNoData; });
  } else {
    auto at = [&](int i, int j) { return size_t(i) * size_t(cols) + size_t(j); };
    // A node no station covers is stored as -125 dBm, overlap 0 and white.
    auto covered = [&](size_t k) {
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
  for (int s : options.stationBands) {
    const CAPInfo& bs = doc.baseStations[size_t(s)];
    CStationSampler sampler(doc, bs);
    CBand band;
    band.description = "level of station " + std::to_string(s) + (bs.name.empty() ? "" : ": " + bs.name);
    band.unit = "dBm";
    band.values = RasterOrder(doc, [&](int i, int j) {
      const double x = NodeX(doc, i), y = NodeY(doc, j);
      return InBox(doc, bs, x, y) ? sampler.LevelAt(x, y) : kGisNoData;
    });
    bands.push_back(std::move(band));
  }
  return bands;
}

std::string FrameMetadataName(GisFrameKind kind) {
  switch (kind) {
    case GisFrameKind::Geographic: return "geographic";
    case GisFrameKind::GeoCodedMap: return "geo-coded map";
    case GisFrameKind::LocalMetres: return "local engineering";
  }
  return {};
}

// Both files name the frame their coordinates are in, under the same keys.
void SetFrameMetadata(GDALDataset& ds, const CGisFrame& frame) {
  ds.SetMetadataItem("VELTRANO_FRAME", FrameMetadataName(frame.Kind()).c_str());
  ds.SetMetadataItem("VELTRANO_FRAME_DESCRIPTION", frame.Description().c_str());
}

// ---- Vector layers ---------------------------------------------------------------------------

struct CFieldSpec {
  const char* name;
  OGRFieldType type;
};

OGRLayer* MakeLayer(GDALDataset& ds, const char* name, const OGRSpatialReference& srs, OGRwkbGeometryType type,
                    const std::vector<CFieldSpec>& fields) {
  OGRSpatialReference layerSrs(srs);  // the layer keeps its own copy
  OGRLayer* layer = ds.CreateLayer(name, &layerSrs, type, nullptr);
  if (!layer) return nullptr;
  for (const CFieldSpec& f : fields) {
    OGRFieldDefn defn(f.name, f.type);
    if (layer->CreateField(&defn) != OGRERR_NONE) return nullptr;
  }
  return layer;
}

class CFeature {
 public:
  explicit CFeature(OGRLayer& layer) : layer_(layer), f_(OGRFeature::CreateFeature(layer.GetLayerDefn())) {}
  ~CFeature() { OGRFeature::DestroyFeature(f_); }
  CFeature(const CFeature&) = delete;
  CFeature& operator=(const CFeature&) = delete;
  OGRFeature* operator->() { return f_; }
  bool Store() { return layer_.CreateFeature(f_) == OGRERR_NONE; }

 private:
  OGRLayer& layer_;
  OGRFeature* f_;
};

OGRPoint Point(const CGisFrame& frame, double x, double y) {
  double ox = 0, oy = 0;
  frame.ToOutput(x, y, ox, oy);
  return OGRPoint(ox, oy);
}

// A level's feature of the contour and area layers: its level, the level's index, the
// station (-1 for the combined coverage) and the source, around the geometry.
bool StoreLevelFeature(OGRLayer& layer, const OGRGeometry& geometry, double level, size_t k, int station,
                       const std::string& source) {
  CFeature f(layer);
  f->SetField("level", level);
  f->SetField("level_index", int(k));
  f->SetField("station", station);
  f->SetField("source", source.c_str());
  f->SetGeometry(&geometry);
  return f.Store();
}

// One feature per level that has segments: a multi-line of its segments.
bool WriteContours(OGRLayer& layer, const CGisFrame& frame, const std::vector<CData_Contour>& contours,
                   const std::vector<int>& counts, const std::vector<double>& levels, int station,
                   const std::string& source) {
  size_t next = 0;
  for (size_t k = 0; k < counts.size() && k < levels.size(); ++k) {
    const size_t n = size_t(std::max(counts[k], 0));
    if (n == 0) continue;
    if (next + n > contours.size()) return false;
    OGRMultiLineString lines;
    for (size_t m = next; m < next + n; ++m) {
      OGRLineString line;
      OGRPoint a = Point(frame, contours[m].x1, contours[m].y1);
      OGRPoint b = Point(frame, contours[m].x2, contours[m].y2);
      line.addPoint(&a);
      line.addPoint(&b);
      lines.addGeometry(&line);
    }
    next += n;
    if (!StoreLevelFeature(layer, lines, levels[k], k, station, source)) return false;
  }
  return true;
}

// One feature per polygon (the pieces of a level share edges, so a multi-polygon of
// them would not be valid).
bool WriteAreas(OGRLayer& layer, const CGisFrame& frame, const std::vector<CData_Area>& areas,
                const std::vector<int>& counts, const std::vector<double>& levels, int station,
                const std::string& source) {
  size_t next = 0;
  for (size_t k = 0; k < counts.size() && k < levels.size(); ++k) {
    const size_t n = size_t(std::max(counts[k], 0));
    if (next + n > areas.size()) return false;
    for (size_t m = next; m < next + n; ++m) {
      const CData_Area& a = areas[m];
      if (a.vertexCount < 3 || a.vertexCount > 4) continue;
      OGRLinearRing ring;
      for (int v = 0; v < a.vertexCount; ++v) {
        OGRPoint p = Point(frame, a.xs[size_t(v)], a.ys[size_t(v)]);
        ring.addPoint(&p);
      }
      ring.closeRings();
      OGRPolygon polygon;
      polygon.addRing(&ring);
      if (!StoreLevelFeature(layer, polygon, levels[k], k, station, source)) return false;
    }
    next += n;
  }
  return true;
}

std::vector<int> GroupCounts(const std::vector<CData_Pos>& groups) {
  std::vector<int> counts;
  for (const CData_Pos& g : groups) counts.push_back(g.count);
  return counts;
}

template <size_t N>
std::vector<int> ToVector(const std::array<int32_t, N>& a) {
  return std::vector<int>(a.begin(), a.end());
}

// Whether `counts` (per level) fit the list they count; a damaged workspace can break it.
bool CountsFit(const std::vector<int>& counts, size_t listSize) {
  size_t total = 0;
  for (int n : counts) {
    if (n < 0) return false;
    total += size_t(n);
  }
  return total <= listSize;
}

// Why the geometry cannot be written whole, or empty.
std::string GeometryDamage(const CTesselData& doc) {
  int previous = 0;
  for (int32_t end : doc.pathPointCounts) {
    if (end < previous || size_t(end) > doc.readingsAll.size())
      return "The walk path is damaged (its point counts do not fit its points).";
    previous = end;
  }
  const bool csd = CsdResults(doc);
  if (doc.hasResults) {
    const bool fit = csd ? CountsFit(ToVector(doc.combinedContourCounts), doc.combinedContours.size()) &&
                               CountsFit(ToVector(doc.combinedAreaCounts), doc.combinedAreas.size())
                         : CountsFit(GroupCounts(doc.powerPositions1), doc.powerContours.size()) &&
                               CountsFit(GroupCounts(doc.powerPositions2), doc.powerAreas3.size());
    if (!fit) return "The combined coverage is damaged (its level counts do not fit its contours and areas).";
  }
  for (size_t s = 0; s < doc.baseStations.size(); ++s) {
    const CChanInfo& ch = doc.channels[s];
    if (!doc.baseStations[s].isSelected || !StationHasGrid(doc, s)) continue;
    if (!CountsFit(ToVector(ch.levelContourCounts), ch.contours.size()) ||
        !CountsFit(ToVector(ch.levelAreaCounts), ch.areas.size()))
      return "The coverage of station " + std::to_string(s) + " (" + doc.baseStations[s].name +
             ") is damaged (its level counts do not fit its contours and areas).";
  }
  return {};
}

std::string StationSource(const CAPInfo& bs) { return bs.name.empty() ? "station" : bs.name; }

bool WriteLayers(GDALDataset& ds, const CTesselData& doc, const CGisFrame& frame, const OGRSpatialReference& srs) {
  OGRLayer* stations = MakeLayer(ds, "stations", srs, wkbPoint,
                                 {{"station", OFTInteger},
                                  {"name", OFTString},
                                  {"frequency_mhz", OFTReal},
                                  {"channel", OFTInteger},
                                  {"selected", OFTInteger},
                                  {"located", OFTInteger},
                                  {"has_model", OFTInteger},
                                  {"slope_db", OFTReal},
                                  {"intercept_db", OFTReal},
                                  {"shadowing_sigma_db", OFTReal},
                                  {"cell_radius_m", OFTReal},
                                  {"points", OFTInteger}});
  OGRLayer* readings = MakeLayer(ds, "readings", srs, wkbPoint,
                                 {{"station", OFTInteger}, {"name", OFTString}, {"level_dbm", OFTReal},
                                  {"readings", OFTInteger}});
  OGRLayer* path = MakeLayer(ds, "walk_path", srs, wkbMultiLineString,
                             {{"file_index", OFTInteger}, {"file", OFTString}, {"points", OFTInteger}});
  OGRLayer* contours = MakeLayer(ds, "contours", srs, wkbMultiLineString,
                                 {{"level", OFTReal}, {"level_index", OFTInteger}, {"station", OFTInteger},
                                  {"source", OFTString}});
  OGRLayer* areas = MakeLayer(ds, "level_areas", srs, wkbPolygon,
                              {{"level", OFTReal}, {"level_index", OFTInteger}, {"station", OFTInteger},
                               {"source", OFTString}});
  if (!stations || !readings || !path || !contours || !areas) return false;

  for (size_t s = 0; s < doc.baseStations.size(); ++s) {
    const CAPInfo& bs = doc.baseStations[s];
    CFeature f(*stations);
    f->SetField("station", int(s));
    f->SetField("name", bs.name.c_str());
    f->SetField("frequency_mhz", bs.frequencyMHz);
    f->SetField("channel", int(bs.channelNumber));
    f->SetField("selected", bs.isSelected ? 1 : 0);
    // "located" is the project's own flag (a position given by the user); a position the
    // search found still gives the station its place.
    const bool located = StationHasPosition(doc, s);
    f->SetField("located", bs.isLocated ? 1 : 0);
    const bool model = StationHasModel(doc, s);
    f->SetField("has_model", model ? 1 : 0);
    for (const auto& [field, value] : {std::pair<const char*, double>{"slope_db", bs.pathLossSlopeDb},
                                       {"intercept_db", bs.pathLossInterceptDb},
                                       {"shadowing_sigma_db", bs.shadowingSigmaDb}}) {
      if (model)
        f->SetField(field, value);
      else
        f->SetFieldNull(f->GetFieldIndex(field));  // no model: no numbers, not zeros
    }
    f->SetField("cell_radius_m", double(bs.cellRadius));
    f->SetField("points", int(bs.points.size()));
    // A station whose position is unknown has a record but no place.
    OGRPoint p = Point(frame, bs.position.x, bs.position.y);
    if (located) f->SetGeometry(&p);
    if (!f.Store()) return false;
    for (const CData& point : bs.points) {
      CFeature r(*readings);
      r->SetField("station", int(s));
      r->SetField("name", bs.name.c_str());
      r->SetField("level_dbm", point.rssiDbm);
      r->SetField("readings", point.count);
      OGRPoint q = Point(frame, point.x, point.y);
      r->SetGeometry(&q);
      if (!r.Store()) return false;
    }
  }

  // pathPointCounts holds running totals: file g's points end at its entry. A CSD
  // file's points come in start/end pairs of walked segments; the gaps between pairs
  // were not walked, so they are not joined (as the graph draws them).
  size_t begin = 0;
  for (size_t g = 0; g < doc.pathPointCounts.size(); ++g) {
    const size_t end = size_t(std::max(doc.pathPointCounts[g], 0));
    if (end < begin || end > doc.readingsAll.size()) return false;
    const bool pairs = g < doc.dataFiles.size() && doc.dataFiles[g].fileType == kFileCsd;
    CFeature f(*path);
    f->SetField("file_index", int(g));
    f->SetField("file", g < doc.dataFiles.size() ? doc.dataFiles[g].fileName.c_str() : "");
    f->SetField("points", int(end - begin));
    OGRMultiLineString lines;
    OGRLineString line;
    for (size_t k = begin; k < end; ++k) {
      OGRPoint p = Point(frame, doc.readingsAll[k].x, doc.readingsAll[k].y);
      line.addPoint(&p);
      if (pairs && line.getNumPoints() == 2) {
        lines.addGeometry(&line);
        line.empty();
      }
    }
    if (line.getNumPoints() >= 2) lines.addGeometry(&line);
    if (!lines.IsEmpty()) f->SetGeometry(&lines);
    if (!f.Store()) return false;
    begin = end;
  }

  // Combined geometry: the power levels of a GPS run, the levels of a CSD run.
  std::vector<double> levels;
  if (CsdResults(doc)) {
    levels = LinSpace(doc.plotMinDbm, doc.plotMaxDbm, 11);
    if (!WriteContours(*contours, frame, doc.combinedContours, ToVector(doc.combinedContourCounts), levels, -1,
                       "combined") ||
        !WriteAreas(*areas, frame, doc.combinedAreas, ToVector(doc.combinedAreaCounts), levels, -1, "combined"))
      return false;
  } else {
    levels = LinSpace(doc.powerRangeMinDbm, doc.powerRangeMaxDbm, 11);
    if (!WriteContours(*contours, frame, doc.powerContours, GroupCounts(doc.powerPositions1), levels, -1,
                       "combined") ||
        !WriteAreas(*areas, frame, doc.powerAreas3, GroupCounts(doc.powerPositions2), levels, -1, "combined"))
      return false;
  }
  // Each selected station's own levels.
  const std::vector<double> stationLevels = LinSpace(doc.plotMinDbm, doc.plotMaxDbm, 11);
  for (size_t s = 0; s < doc.baseStations.size(); ++s) {
    const CAPInfo& bs = doc.baseStations[s];
    const CChanInfo& ch = doc.channels[s];
    if (!bs.isSelected || !StationHasGrid(doc, s)) continue;
    if (!WriteContours(*contours, frame, ch.contours, ToVector(ch.levelContourCounts), stationLevels, int(s),
                       StationSource(bs)) ||
        !WriteAreas(*areas, frame, ch.areas, ToVector(ch.levelAreaCounts), stationLevels, int(s),
                    StationSource(bs)))
      return false;
  }
  return true;
}

}  // namespace

// ---- Frame --------------------------------------------------------------------------------------

bool CGisFrame::Make(const CTesselData& doc, std::string& error) {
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
  if (!(doc.metresPerPixelX != 0 && doc.metresPerPixelY != 0) || !LocalToGeo(doc, 0, 0, lon, lat, quiet) ||
      !std::isfinite(lon) || !std::isfinite(lat)) {
    error = "The map's transformation cannot be inverted, so its positions have no latitude and longitude.";
    return false;
  }
  return true;
}

void CGisFrame::ToOutput(double x, double y, double& outX, double& outY) const {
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
  error = CoverageProblem(doc);
  if (!error.empty()) return false;
  const int rows = doc.gridRows, cols = doc.gridCols;
  // Three nodes fix the affine map: top-left (pixel centre (0.5, 0.5)), top-right
  // (rows - 0.5, 0.5) and bottom-left (0.5, cols - 0.5).
  double tlx, tly, trx, try_, blx, bly;
  frame.ToOutput(NodeX(doc, 0), NodeY(doc, cols - 1), tlx, tly);
  frame.ToOutput(NodeX(doc, rows - 1), NodeY(doc, cols - 1), trx, try_);
  frame.ToOutput(NodeX(doc, 0), NodeY(doc, 0), blx, bly);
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
  if (!doc.StationsParallel()) return out;
  for (size_t s = 0; s < doc.baseStations.size(); ++s)
    if (doc.baseStations[s].isSelected && StationHasGrid(doc, s)) out.push_back(int(s));
  return out;
}

bool WriteCoverageGeoTiff(const CTesselData& doc, const std::string& path, const CGeoTiffOptions& options,
                          std::string& error) {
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
    char** creation = nullptr;
    creation = CSLSetNameValue(creation, "COMPRESS", "DEFLATE");
    creation = CSLSetNameValue(creation, "PREDICTOR", "3");
    DatasetPtr ds(driver->Create(staged.StagePath().c_str(), doc.gridRows, doc.gridCols, int(bands.size()),
                                 GDT_Float32, creation));
    CSLDestroy(creation);
    if (!ds) return GdalFailed(path, error);
    OGRSpatialReference srs;
    bool ok = MakeSpatialRef(frame, srs) && ds->SetSpatialRef(&srs) == CE_None &&
              ds->SetGeoTransform(transform.data()) == CE_None;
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
    for (size_t b = 0; ok && b < bands.size(); ++b) {
      GDALRasterBand* band = ds->GetRasterBand(int(b) + 1);
      band->SetDescription(bands[b].description.c_str());
      ok = band->SetNoDataValue(kGisNoData) == CE_None && band->SetUnitType(bands[b].unit.c_str()) == CE_None &&
           band->RasterIO(GF_Write, 0, 0, doc.gridRows, doc.gridCols, const_cast<float*>(bands[b].values.data()),
                          doc.gridRows, doc.gridCols, GDT_Float32, 0, 0, nullptr) == CE_None;
    }
    if (!CloseFilled(std::move(ds), ok, path, error)) return false;
  }
  return staged.Commit(error);
}

// ---- GeoPackage ---------------------------------------------------------------------------------

std::string GeoPackageProblem(const CTesselData& doc) {
  if (doc.baseStations.empty() || !doc.StationsParallel()) return "The project has no base stations to export.";
  if (!doc.resultsValid && !doc.hasResults) return "The stations have not been processed yet. Press \"Done\" first.";
  std::string error = GeometryDamage(doc);
  if (!error.empty()) return error;
  CGisFrame frame;
  frame.Make(doc, error);
  return error;
}

bool WriteResultsGeoPackage(const CTesselData& doc, const std::string& path, std::string& error) {
  error = GeoPackageProblem(doc);
  if (!error.empty()) return false;
  CGisFrame frame;
  if (!frame.Make(doc, error)) return false;

  RegisterGdal();
  CGdalQuiet quiet;
  GDALDriver* driver = WritingDriver("GPKG", "GeoPackage", error);
  if (!driver) return false;
  CStagedGdalFile staged;
  if (!staged.Open(path, ".gpkg", error)) return false;
  {
    DatasetPtr ds(driver->Create(staged.StagePath().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) return GdalFailed(path, error);
    OGRSpatialReference srs;
    bool ok = MakeSpatialRef(frame, srs) && ds->StartTransaction() == OGRERR_NONE &&
              WriteLayers(*ds, doc, frame, srs) && ds->CommitTransaction() == OGRERR_NONE;
    if (ok) SetFrameMetadata(*ds, frame);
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
  if (!problem.empty()) {
    doc.ui.ShowMessage(problem, title, MsgIcon::Error);
    return false;
  }
  auto choice = doc.ui.AskSaveFile(extension, filter, dialogTitle);
  if (!choice) return false;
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
        return written ? 0 : 1;
      },
      [&doc, error, caption, path, saved = std::string(savedText)](int result) {
        if (result != 0)
          doc.ui.ShowMessage(*error, caption, MsgIcon::Error);
        else
          doc.ui.ShowStatus(saved + path);
      });
  return true;
}

}  // namespace

bool ExportCoverageGeoTiff(CTesselDoc& doc) {
  CGeoTiffOptions options;
  return ExportOnWorker(doc, GeoTiffProblem(doc, options), "tif", "GeoTIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||",
                        "Export GeoTIFF", "GeoTIFF Export", "Writing GeoTIFF...", "Saved the coverage GeoTIFF to ",
                        [options](const CTesselData& d, const std::string& path, std::string& error) {
                          return WriteCoverageGeoTiff(d, path, options, error);
                        });
}

bool ExportResultsGeoPackage(CTesselDoc& doc) {
  return ExportOnWorker(doc, GeoPackageProblem(doc), "gpkg",
                        "GeoPackage Files (*.gpkg)|*.gpkg|All Files (*.*)|*.*||", "Export GeoPackage", "GeoPackage Export",
                        "Writing GeoPackage...", "Saved the results GeoPackage to ",
                        [](const CTesselData& d, const std::string& path, std::string& error) {
                          return WriteResultsGeoPackage(d, path, error);
                        });
}
