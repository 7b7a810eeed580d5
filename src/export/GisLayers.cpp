// The GeoPackage of the results: the stations, the readings, the walk path, and the
// contour and area layers of each coverage, in the frame the project's coordinates are in.
#include <ogrsf_frmts.h>

#include "analysis/Regression.h"
#include "document/TesselDoc.h"
#include "export/GisExport.h"
#include "export/GisPlumbing.h"
#include "mapping/Coordinates.h"

using namespace gis;

namespace {

// ---- Vector layers ---------------------------------------------------------------------------

struct CFieldSpec {
  const char* name;
  OGRFieldType type;
};

// Creates a layer with the given frame and adds the fields in list order. It returns null if the
// layer or any one field cannot be made, so callers test the result before they use it.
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

// Owns one feature built from the layer's definition and destroys it when the scope ends. Copying
// is deleted so that two wrappers never destroy the same feature.
class CFeature {
 public:
  explicit CFeature(OGRLayer& layer) : layer_(layer), f_(OGRFeature::CreateFeature(layer.GetLayerDefn())) {}
  ~CFeature() { OGRFeature::DestroyFeature(f_); }
  CFeature(const CFeature&) = delete;
  CFeature& operator=(const CFeature&) = delete;
  OGRFeature* operator->() { return f_; }
  // Writes the feature into the layer. The wrapper still owns and destroys f_ afterwards.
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
  // The contours of all levels sit one after another in one flat list, and next marks where the
  // current level's run starts. For example, counts {2, 0, 3} give level 0 entries 0–1, skip level
  // 1, and give level 2 entries 2–4.
  size_t next = 0;
  // Stops at whichever is shorter, counts or levels, so any extra counts are ignored.
  for (size_t k = 0; k < counts.size() && k < levels.size(); ++k) {
    // A negative count is treated as zero, so its level is skipped.
    const size_t n = size_t(std::max(counts[k], 0));
    if (n == 0) continue;
    // A run that would pass the end of the list fails the whole write rather than reading out of
    // range.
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
    // This runs even when n is zero, since an empty run simply writes nothing.
    if (next + n > areas.size()) return false;
    for (size_t m = next; m < next + n; ++m) {
      const CData_Area& a = areas[m];
      // Only triangles and quadrilaterals are written. Pieces with other vertex counts are
      // skipped, but they still use up their place in the run, because next advances by the whole
      // count.
      if (a.vertexCount < 3 || a.vertexCount > 4) continue;
      OGRLinearRing ring;
      for (int v = 0; v < a.vertexCount; ++v) {
        OGRPoint p = Point(frame, a.xs[size_t(v)], a.ys[size_t(v)]);
        ring.addPoint(&p);
      }
      // Repeats the first vertex at the end, so a triangle becomes a closed ring of four points.
      ring.closeRings();
      OGRPolygon polygon;
      polygon.addRing(&ring);
      if (!StoreLevelFeature(layer, polygon, levels[k], k, station, source)) return false;
    }
    next += n;
  }
  return true;
}

// For the power results of a GPS run, each position group's count serves as the count of one
// level.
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
  // Every count must be zero or more, and their sum must not exceed the list. For example, {2, 3}
  // fits a list of 5 but not a list of 4.
  size_t total = 0;
  for (int n : counts) {
    if (n < 0) return false;
    total += size_t(n);
  }
  return total <= listSize;
}

// Why the geometry cannot be written whole, or empty.
std::string GeometryDamage(const CTesselData& doc) {
  // The running totals must never decrease and must not exceed readingsAll. For example, {3, 7}
  // fits 7 readings, while {3, 2} does not.
  int previous = 0;
  for (int32_t end : doc.pathPointCounts) {
    if (end < previous || size_t(end) > doc.readingsAll.size())
      return "The walk path is damaged (its point counts do not fit its points).";
    previous = end;
  }
  // Checks the same combined lists and counts that WriteLayers writes for this kind of run.
  const bool csd = CsdResults(doc);
  if (doc.hasResults) {
    const bool fit = csd ? CountsFit(ToVector(doc.combinedContourCounts), doc.combinedContours.size()) &&
                               CountsFit(ToVector(doc.combinedAreaCounts), doc.combinedAreas.size())
                         : CountsFit(GroupCounts(doc.powerPositions1), doc.powerContours.size()) &&
                               CountsFit(GroupCounts(doc.powerPositions2), doc.powerAreas3.size());
    if (!fit) return "The combined coverage is damaged (its level counts do not fit its contours and areas).";
  }
  // Checks only the selected stations that have a grid, the same stations that WriteLayers writes
  // levels for.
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

// A station without a name is labelled "station" in the source field.
std::string StationSource(const CAPInfo& bs) { return bs.name.empty() ? "station" : bs.name; }

// Makes the five layers, then writes each station with its readings, one walk-path record per data
// file, the combined contours and areas, and each selected station's contours and areas. Any layer
// or feature that fails ends the write with false.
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
    // The three model numbers share one loop, so each is written or nulled by the same rule.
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
    // Each averaged point of the station becomes one feature in the readings layer.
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
    // A negative total is clamped to 0. After an earlier file has started, that makes end less
    // than begin, and the write fails.
    const size_t end = size_t(std::max(doc.pathPointCounts[g], 0));
    if (end < begin || end > doc.readingsAll.size()) return false;
    // Entries past the end of dataFiles get an empty file name and are joined as one continuous
    // line.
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
      // In pair mode, every second point closes a segment. With 5 points this gives two segments,
      // and the fifth point is left over and dropped by the test below.
      if (pairs && line.getNumPoints() == 2) {
        lines.addGeometry(&line);
        // Clears the line so it can be reused for the next pair.
        line.empty();
      }
    }
    // Outside pair mode, all of a file's points form one line. A single left-over point is not a
    // line and is not written.
    if (line.getNumPoints() >= 2) lines.addGeometry(&line);
    // A file with fewer than two points still gets a record, but without a geometry.
    if (!lines.IsEmpty()) f->SetGeometry(&lines);
    if (!f.Store()) return false;
    begin = end;
  }

  // Combined geometry: the power levels of a GPS run, the levels of a CSD run.
  std::vector<double> levels;
  if (CsdResults(doc)) {
    // The combined levels of a CSD run use the plot range. A GPS run uses the power range instead,
    // and both divide their range into 11 levels.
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
    // Uses the same filter that GeometryDamage checked, so the counts used here have already been
    // shown to fit.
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

// ---- GeoPackage ---------------------------------------------------------------------------------

std::string GeoPackageProblem(const CTesselData& doc) {
  // Runs its checks in a fixed order: stations, then processing, then damaged geometry, then the
  // frame. The first problem found is the one reported.
  if (doc.baseStations.empty() || !doc.StationsParallel()) return "The project has no base stations to export.";
  // Either flag is enough for the export to go ahead.
  if (!doc.resultsValid && !doc.hasResults) return "The stations have not been processed yet. Press \"Done\" first.";
  std::string error = GeometryDamage(doc);
  if (!error.empty()) return error;
  CGisFrame frame;
  // The empty error left by GeometryDamage stays empty unless Make reports a reason.
  frame.Make(doc, error);
  return error;
}

bool WriteResultsGeoPackage(const CTesselData& doc, const std::string& path, std::string& error) {
  // Repeats the checks that the menu command makes, so that a direct call cannot write from a
  // project that cannot be exported.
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
    // Zero size and no band type create a dataset with vector layers only.
    DatasetPtr ds(driver->Create(staged.StagePath().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) return GdalFailed(path, error);
    OGRSpatialReference srs;
    // All layers are written inside one transaction, and the short-circuit stops at the first step
    // that fails.
    bool ok = MakeSpatialRef(frame, srs) && ds->StartTransaction() == OGRERR_NONE &&
              WriteLayers(*ds, doc, frame, srs) && ds->CommitTransaction() == OGRERR_NONE;
    // Frame metadata is added only to a dataset whose layers were all committed.
    if (ok) SetFrameMetadata(*ds, frame);
    // Closes the staged file. A failed write returns here, so Commit never runs and the file at
    // path is left unchanged.
    if (!CloseFilled(std::move(ds), ok, path, error)) return false;
  }
  // Puts the finished staged file in place at path.
  return staged.Commit(error);
}
