/*
 * Builds the JSON summary of an analysed document and the CSV of its coverage grid. BuildSummary
 * writes the project flags, data files, map, stations, coverage ranges, reliability queries and
 * shown messages into an ordered_json, so keys keep the order they are written in. Non-finite
 * numbers become null through Number, and in the CSV they become empty cells through NumberText.
 * The station keys are the ones `gather` reads back, and "version": 1 is what it requires.
 */
#include "cli/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/NumberText.h"

using json = nlohmann::ordered_json;

namespace {

// JSON has no form for NaN or infinity, so they become null.
json Number(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

json Pair(const CDataGeo& g) { return {{"y", Number(g.y)}, {"x", Number(g.x)}}; }

// A box text as a number, none for "N/A" or text that holds none.
json BoxNumber(const std::string& text) {
  // Text that ParseNumber cannot read, such as "N/A", gives null.
  const std::optional<double> value = ParseNumber(text);
  return value ? Number(*value) : json(nullptr);
}

const char* DataKindName(int32_t kind) {
  switch (kind) {
    case kDataGps: return "gps";
    case kDataCsd: return "csd";
    case kDataMixed: return "mixed";
    default: return "none";
  }
}

const char* MapKindName(int32_t kind) {
  switch (kind) {
    case kMapGeo: return "geo";
    case kMapFloorPlan: return "floor-plan";
    default: return "none";
  }
}

}  // namespace

// Prefers the station's workValues and falls back to its channel's gridValues. Either one is used
// only when its size is exactly rows times cols, so 3 x 4 needs 12 values. Since both counts must
// be positive, the chosen grid is never empty.
std::optional<std::pair<double, double>> StationGridRange(const CTesselData& doc, size_t s) {
  if (s >= doc.baseStations.size()) return std::nullopt;
  const CAPInfo& bs = doc.baseStations[s];
  if (bs.gridRows <= 0 || bs.gridCols <= 0) return std::nullopt;
  const size_t nodes = size_t(bs.gridRows) * size_t(bs.gridCols);
  const std::vector<double>* grid = nullptr;
  if (bs.workValues.size() == nodes)
    grid = &bs.workValues;
  else if (s < doc.channels.size() && doc.channels[s].gridValues.size() == nodes)
    grid = &doc.channels[s].gridValues;
  if (!grid) return std::nullopt;
  auto [lo, hi] = std::minmax_element(grid->begin(), grid->end());
  return std::make_pair(*lo, *hi);
}

std::string ColourText(uint32_t colour) {
  char text[8];
  // Red is in the low byte, so 0x00FF8040 becomes "#4080ff". The buffer holds '#', six digits and
  // the terminator.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

const char* DataFileTypeName(int32_t fileType) {
  switch (fileType) {
    case kFileKlf: return "KLF";
    case kFileBoa: return "BOA";
    case kFileTlf: return "TLF";
    case kFileCsv: return "CSV";
    case kFileCsd: return "CSD";
    default: return "unknown";
  }
}

const char* MapProjectionName(const CTesselData& doc) {
  // The map-set flag takes precedence over the projection type.
  if (doc.isMapSet) return "map set";
  switch (doc.projectionType) {
    case kProjCpf: return "CPF";
    case kProjDpf: return "DPF";
    case kProjBpf: return "BPF";
    case kProjLpf: return "LPF";
    case kProjGpf: return "GPF";
    case kProjMapSet: return "map set";
    default: return "unknown";
  }
}

// Non-finite values give an empty string, which leaves the CSV cell blank.
std::string NumberText(double value) { return std::isfinite(value) ? ExactNumberText(value) : std::string(); }

json BuildSummary(const CTesselDoc& doc, const std::vector<std::optional<int>>& records,
                  const std::vector<CReliabilityQuery>& queries, const std::vector<CMessage>& messages) {
  json summary;
  summary["version"] = 1;
  summary["dataKind"] = DataKindName(doc.dataKind);
  summary["mapKind"] = MapKindName(doc.mapKind);
  summary["mergeData"] = doc.mergeData != 0;
  summary["planarPositions"] = doc.planarPositions != 0;
  summary["metresPerUnit"] = doc.metresPerUnit;

  json files = json::array();
  for (size_t i = 0; i < doc.dataFiles.size(); ++i) {
    const CDataFile& f = doc.dataFiles[i];
    // A file has null records when `records` is shorter than the file list or its entry is empty.
    json records_ = i < records.size() && records[i] ? json(*records[i]) : json(nullptr);
    files.push_back({{"path", f.filePath},
                     {"type", DataFileTypeName(f.fileType)},
                     {"used", f.isUsed != 0},
                     {"records", records_},
                     {"timeText", f.timeText}});
  }
  summary["files"] = files;

  if (doc.mapLoaded) {
    summary["map"] = {{"projectionType", MapProjectionName(doc)},
                      {"widthPx", doc.mapWidthPx},
                      {"heightPx", doc.mapHeightPx},
                      {"metresPerPixelX", Number(doc.metresPerPixelX)},
                      {"metresPerPixelY", Number(doc.metresPerPixelY)}};
  } else {
    summary["map"] = nullptr;
  }
  summary["dataOrigin"] = Pair(doc.dataOrigin);
  summary["dataExtent"] = Pair(doc.dataExtent);

  json stations = json::array();
  for (size_t s = 0; s < doc.baseStations.size(); ++s) {
    const CAPInfo& bs = doc.baseStations[s];
    const bool model = StationHasModel(doc, s);
    const auto range = StationGridRange(doc, s);
    json st;
    st["index"] = s;
    st["frequencyMHz"] = Number(bs.frequencyMHz);
    st["name"] = bs.name;
    st["channelNumber"] = bs.channelNumber;
    st["colour"] = ColourText(bs.colour);
    st["isSelected"] = bs.isSelected != 0;
    st["isLocated"] = bs.isLocated != 0;
    st["rawReadings"] = bs.rawReadings.size();
    st["points"] = bs.points.size();
    // A station without a position gets null, which `gather` turns into empty y and x cells.
    st["position"] = StationHasPosition(doc, s) ? Pair(bs.position) : json(nullptr);
    // The model fields are null unless StationHasModel holds, even when the stored values are
    // finite.
    st["pathLossSlopeDb"] = model ? Number(bs.pathLossSlopeDb) : json(nullptr);
    st["pathLossInterceptDb"] = model ? Number(bs.pathLossInterceptDb) : json(nullptr);
    st["shadowingSigmaDb"] = model ? Number(bs.shadowingSigmaDb) : json(nullptr);
    st["gridRows"] = bs.gridRows;
    st["gridCols"] = bs.gridCols;
    st["gridMinDbm"] = range ? Number(range->first) : json(nullptr);
    st["gridMaxDbm"] = range ? Number(range->second) : json(nullptr);
    st["cellRadius"] = Number(double(bs.cellRadius));
    stations.push_back(st);
  }
  summary["stations"] = stations;

  if (doc.hasResults) {
    // Data kinds at or above kDataCsd report no SNR range, and CoverageCsv uses the same test.
    const bool csd = doc.dataKind >= kDataCsd;
    summary["coverage"] = {{"kind", csd ? "csd" : "gps"},
                           {"gridRows", doc.gridRows},
                           {"gridCols", doc.gridCols},
                           {"powerRangeMinDbm", Number(doc.powerRangeMinDbm)},
                           {"powerRangeMaxDbm", Number(doc.powerRangeMaxDbm)},
                           {"snrRangeMinDb", csd ? json(nullptr) : Number(doc.snrRangeMinDb)},
                           {"snrRangeMaxDb", csd ? json(nullptr) : Number(doc.snrRangeMaxDb)}};
  } else {
    summary["coverage"] = nullptr;
  }

  json reliability = json::array();
  for (const CReliabilityQuery& q : queries) {
    json r;
    // A radius query gives the radius and computes the boundary reliability; a radius-for query
    // gives the reliability and computes the radius. The keys swap sources to match.
    r["command"] = q.fromRadius ? "reliability" : "radius-for";
    // A negative station number means the query covered all stations.
    r["station"] = q.station >= 0 ? json(q.station) : json("all");
    r["thresholdDbm"] = BoxNumber(q.threshold);
    if (q.fromRadius) {
      r["radius"] = BoxNumber(q.radius);
      r["boundaryReliability"] = BoxNumber(q.boxes.boundary);
    } else {
      r["boundaryReliability"] = BoxNumber(q.reliability);
      r["radius"] = BoxNumber(q.boxes.radius);
    }
    r["cellReliability"] = BoxNumber(q.boxes.cell);
    r["radiusMetres"] = q.radiusMetres ? Number(*q.radiusMetres) : json(nullptr);
    r["boxes"] = {{"threshold", q.boxes.threshold},
                  {"radius", q.boxes.radius},
                  {"boundary", q.boxes.boundary},
                  {"cell", q.boxes.cell}};
    reliability.push_back(r);
  }
  summary["reliability"] = reliability;

  json shown = json::array();
  for (const CMessage& m : messages) shown.push_back({{"title", m.title}, {"text", m.text}});
  summary["messages"] = shown;
  return summary;
}

std::string CoverageCsv(const CTesselData& doc) {
  const bool csd = doc.dataKind >= kDataCsd;
  // The header is chosen first, so a document without usable results still gives the header line
  // alone.
  std::string out = csd ? "i,j,x,y,level_dbm\n" : "i,j,x,y,level_dbm,snr_db,overlap\n";
  if (!doc.hasResults || doc.gridRows <= 0 || doc.gridCols <= 0) return out;
  const size_t rows = size_t(doc.gridRows);
  const size_t cols = size_t(doc.gridCols);
  const size_t nodes = rows * cols;
  const std::vector<double>& levels = csd ? doc.combinedValues : doc.gridLevels;
  // Arrays shorter than the grid give the header alone, so no node beyond them is read.
  if (levels.size() < nodes) return out;
  if (!csd && (doc.gridSnr.size() < nodes || doc.gridOverlap.size() < nodes)) return out;
  // i steps along x and j steps along y. For example, an extent x of 100 with 5 rows gives dx =
  // 25, so the rows sit at origin + 0, 25 and so on up to 100. A single row gives a step of 0.
  const double dx = rows > 1 ? doc.dataExtent.x / double(rows - 1) : 0;
  const double dy = cols > 1 ? doc.dataExtent.y / double(cols - 1) : 0;
  // Reserves about 64 characters per node.
  out.reserve(out.size() + nodes * 64);
  for (size_t i = 0; i < rows; ++i) {
    for (size_t j = 0; j < cols; ++j) {
      // The values are stored row by row: node (i, j) is at i * cols + j.
      const size_t k = i * cols + j;
      out += std::to_string(i);
      out += ',';
      out += std::to_string(j);
      out += ',';
      out += NumberText(doc.dataOrigin.x + double(i) * dx);
      out += ',';
      out += NumberText(doc.dataOrigin.y + double(j) * dy);
      out += ',';
      out += NumberText(levels[k]);
      if (!csd) {
        out += ',';
        out += NumberText(doc.gridSnr[k]);
        out += ',';
        out += std::to_string(doc.gridOverlap[k]);
      }
      out += '\n';
    }
  }
  return out;
}
