// The GDAL plumbing both GIS writers share: quiet error handling, drivers, staged files
// renamed into place, the spatial reference and frame metadata, and the grid checks.
#pragma once

#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "export/GisExport.h"
#include "model/BinaryFile.h"

namespace gis {

void RegisterGdal();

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

std::string GdalReason();

struct CDatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(GDALDataset::ToHandle(ds)); }
};

using DatasetPtr = std::unique_ptr<GDALDataset, CDatasetCloser>;

// GDAL's driver of the given name (once registered), or null with the error text naming the format.
GDALDriver* WritingDriver(const char* driverName, const std::string& format, std::string& error);
// Sets the error text for a failed write of path from GDAL's last message; false, to return.
bool GdalFailed(const std::string& path, std::string& error);
// Closes a dataset once filled (ok) or abandoned. Closing writes what is still buffered; a
// failure there shows as an error.
bool CloseFilled(DatasetPtr ds, bool ok, const std::string& path, std::string& error);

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

bool MakeSpatialRef(const CGisFrame& frame, OGRSpatialReference& srs);
// Both files name the frame their coordinates are in, under the same keys.
void SetFrameMetadata(GDALDataset& ds, const CGisFrame& frame);

bool CsdResults(const CTesselData& doc);
bool StationHasGrid(const CTesselData& doc, size_t s);

}  // namespace gis
