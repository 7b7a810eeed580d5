// Feeds arbitrary bytes to the delimited text reader, with the detection left to it and
// with columns, delimiter and decimal mark given: it must never crash, hang or allocate
// out of proportion to the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/BinaryFile.h"
#include "model/ProjectData.h"
#include "readers/CsvReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the options, the rest is the file.
  const uint8_t pick = size > 0 ? data[0] : 0;
  CCsvOptions options;
  if (pick & 1) options.delimiter = ";,\t|"[(pick >> 1) & 3];
  if (pick & 8) options.decimal = (pick & 16) ? ',' : '.';
  if (pick & 32) options.levelUnit = CsvLevelUnit::Dbuv;
  if (pick & 64) {
    options.columns[size_t(CsvRole::Latitude)] = "1";
    options.columns[size_t(CsvRole::Longitude)] = "2";
  }
  const uint8_t* text = size > 0 ? data + 1 : data;
  const size_t length = size > 0 ? size - 1 : 0;

  CTesselData doc;
  doc.currentFilePath = "fuzz.csv";
  CBinaryFile file;
  file.OpenMemory(text, length);
  CSilentFeedback feedback;
  ReadCsvFile(doc, file, feedback, options);
  const std::string_view head(reinterpret_cast<const char*>(text), length);
  const CCsvLayout layout = DetectCsvLayout(head, options);
  CsvPreviewRows(head, layout, 10);
  return 0;
}
