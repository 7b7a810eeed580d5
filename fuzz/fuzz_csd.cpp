// Feeds arbitrary bytes to the CSD log reader: it must never crash, hang or
// allocate out of proportion to the input.
#include <cstddef>
#include <cstdint>

#include "model/BinaryFile.h"
#include "model/ProjectData.h"
#include "readers/LogReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CTesselData doc;
  doc.currentFilePath = "fuzz.csd";
  // Odd sizes read as on a geo-referenced map, where pixel locations are refused.
  doc.mapKind = size % 2 ? kMapGeo : kMapNone;
  CBinaryFile file;
  file.OpenMemory(data, size);
  CSilentFeedback feedback;
  ReadCsdFile(doc, file, feedback);
  return 0;
}
