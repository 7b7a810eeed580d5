// The choice of columns of a delimited text log, made when the file is picked: what the
// detection found, a preview of the first rows, and the options the user settles.
#pragma once

#include <string>
#include <vector>

#include "model/CsvOptions.h"
#include "readers/CsvReader.h"

class CCsvMapping {
 public:
  std::string path;
  std::string head;      // the file's first bytes
  CCsvOptions options;   // what is fixed; the rest is detected
  CCsvLayout layout;     // how the file reads with `options`

  static constexpr size_t kHeadBytes = 64 * 1024;
  static constexpr size_t kPreviewRows = 10;

  // Reads the head of the file and detects its layout; false when it cannot be read.
  bool Load(const std::string& filePath);
  // Detects the layout again after `options` changed.
  void Resolve() { layout = DetectCsvLayout(head, options); }
  // The key the choice is remembered under: the header's fields.
  std::string HeaderKey() const { return CsvHeaderKey(layout); }
  std::vector<std::vector<std::string>> Preview() const { return CsvPreviewRows(head, layout, kPreviewRows); }
};

// Options as one settings text ("lat=...,lon=...;delimiter;decimal;unit") and back.
std::string CsvOptionsSetting(const CCsvOptions& options);
bool CsvOptionsFromSetting(const std::string& text, CCsvOptions& options);
