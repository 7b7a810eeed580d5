// Results for GIS tools: the combined coverage grids as a GeoTIFF, and stations,
// averaged readings, the walk path, contours and level areas as a GeoPackage.
//
// Both files use one frame, chosen by where the project's positions live:
//  - latitude/longitude data: EPSG:4326;
//  - a geo-coded map's local frame: EPSG:4326 too, every position taken through the
//    map's matrix (LocalToGeo). That conversion is affine, so the raster's geotransform
//    is affine as well, with rotation terms when the map is not north-up;
//  - a floor plan: the local frame itself, metres from the map's lower-left corner,
//    x to the right and y upwards, with no geographic meaning (said in the metadata).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/ProjectData.h"

class CTesselDoc;

enum class GisFrameKind { Geographic, GeoCodedMap, LocalMetres };

// The frame of the outputs and the conversion of data-frame positions into it.
class CGisFrame {
 public:
  // False with a reason when the project has no usable frame (a geo-coded map whose
  // matrix cannot be inverted).
  bool Make(const CTesselData& doc, std::string& error);
  GisFrameKind Kind() const { return kind_; }
  // Data frame (x east, y north; longitude/latitude or local metres) to output frame
  // (x, y in the file: longitude/latitude or local metres).
  void ToOutput(double x, double y, double& outX, double& outY) const;
  // The sentence the files' metadata carry about the frame.
  std::string Description() const;

 private:
  const CTesselData* doc_ = nullptr;
  GisFrameKind kind_ = GisFrameKind::Geographic;
};

// Band contents of the coverage GeoTIFF, in this order.
enum : int { kBandBestLevel = 1, kBandSnr = 2, kBandStations = 3, kFirstStationBand = 4 };
// Value of the nodes that no station covers (and of the whole SNR band of a CSD survey,
// whose run computes none).
constexpr double kGisNoData = -9999.0;

struct CGeoTiffOptions {
  // Stations (indices into baseStations) that get a band of their own: the station's
  // level at every node of the combined grid, nodata outside the box of its points.
  std::vector<int> stationBands;
};

// Raster column c and row r (GDAL's pixel-corner convention) to the output frame:
// x = t[0] + c t[1] + r t[2], y = t[3] + c t[4] + r t[5]. Node (i, j) of the combined
// grid is the centre of column i, row gridCols - 1 - j (north at the top).
bool CoverageGeoTransform(const CTesselData& doc, const CGisFrame& frame, std::array<double, 6>& transform,
                          std::string& error);

// Writes the file at a temporary path beside `path` and renames it over `path` when
// complete. False with a message for the user when there is nothing (whole) to write
// or the file cannot be written; the target is then untouched.
// Why the file cannot be written from this project, or empty when it can (the writers
// check the same; the menu commands ask before the save dialog).
std::string GeoTiffProblem(const CTesselData& doc, const CGeoTiffOptions& options = {});
std::string GeoPackageProblem(const CTesselData& doc);
// Selected stations with a coverage grid of their own: the default station bands.
std::vector<int> StationsWithGrids(const CTesselData& doc);

bool WriteCoverageGeoTiff(const CTesselData& doc, const std::string& path, const CGeoTiffOptions& options,
                          std::string& error);
bool WriteResultsGeoPackage(const CTesselData& doc, const std::string& path, std::string& error);

// The File-menu commands: ask for the file through the UI services, then write on a worker
// and tell the user when it did not work. True when the write was started.
bool ExportCoverageGeoTiff(CTesselDoc& doc);
bool ExportResultsGeoPackage(CTesselDoc& doc);
