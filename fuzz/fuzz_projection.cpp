// Projection files of every format: the readers, the frame and the map-set geometry
// must take any bytes without crashing or allocating more than the input justifies.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapping/MapSet.h"
#include "mapping/ProjectionFiles.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int32_t kTypes[] = {kProjCpf, kProjDpf, kProjBpf, kProjLpf, kProjGpf};
  const int32_t type = kTypes[data[0] % 5];
  CBinaryFile file;
  file.OpenMemory(data + 1, size - 1);
  CSilentFeedback feedback;
  CProjectionRead read;
  if (!ReadProjectionFile(type, file, read, feedback)) return 0;
  if (read.imageBytes.size() > 8 * size + 16) __builtin_trap();
  CTesselData doc;
  if (read.widthPx <= 0 || read.heightPx <= 0) read.widthPx = read.heightPx = 1;
  ApplyProjectionRead(doc, read, feedback);
  CMapGeometry geometry;
  if (ComputeMapGeometry(doc.mapTransform, doc.mapWidthPx, doc.mapHeightPx, geometry) == MapGeometryResult::Ok &&
      !geometry.northUp && int64_t(doc.mapWidthPx) * doc.mapHeightPx <= 4096) {
    CRaster source(doc.mapWidthPx, doc.mapHeightPx, 0);
    ResampleNorthUp(source, geometry);
  }
  return 0;
}
