// The GDAL plumbing both GIS writers share.
#include "export/GisPlumbing.h"

#include <mutex>

namespace {

constexpr const char* kLocalFrameName = "Veltrano map frame (metres from the map's lower-left corner)";

std::string FrameMetadataName(GisFrameKind kind) {
  switch (kind) {
    case GisFrameKind::Geographic: return "geographic";
    case GisFrameKind::GeoCodedMap: return "geo-coded map";
    case GisFrameKind::LocalMetres: return "local engineering";
  }
  return {};
}

}  // namespace

namespace gis {

void RegisterGdal() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

std::string GdalReason() {
  const char* text = CPLGetLastErrorMsg();
  return text && *text ? text : "unknown error";
}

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

bool MakeSpatialRef(const CGisFrame& frame, OGRSpatialReference& srs) {
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (frame.Kind() == GisFrameKind::LocalMetres) {
    srs.SetLocalCS(kLocalFrameName);
    return srs.SetLinearUnits(SRS_UL_METER, 1.0) == OGRERR_NONE;
  }
  return srs.importFromEPSG(4326) == OGRERR_NONE;
}

void SetFrameMetadata(GDALDataset& ds, const CGisFrame& frame) {
  ds.SetMetadataItem("VELTRANO_FRAME", FrameMetadataName(frame.Kind()).c_str());
  ds.SetMetadataItem("VELTRANO_FRAME_DESCRIPTION", frame.Description().c_str());
}

bool CsdResults(const CTesselData& doc) { return doc.dataKind >= kDataCsd; }

bool StationHasGrid(const CTesselData& doc, size_t s) {
  const CAPInfo& bs = doc.baseStations[s];
  const CChanInfo& ch = doc.channels[s];
  return bs.points.size() >= 3 && bs.gridRows > 0 && bs.gridCols > 0 &&
         ch.gridValues.size() == size_t(bs.gridRows) * size_t(bs.gridCols);
}

}  // namespace gis
