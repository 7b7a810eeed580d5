// The measurement table: rows of formatted cells built from the project, and its
// delimited text export. Shared by the table window and the batch program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/ProjectData.h"

// One cell (or a column's heading): align 0 left, 1 right, 2 centred.
struct CTableCell {
  uint8_t isText = 0;
  std::string text;
  int widthChars = 0;
  int align = 2;
};

struct CMeasurementTable {
  std::vector<CTableCell> columns;
  std::vector<std::vector<CTableCell>> rows;
  // Sum of the column widths in characters.
  int TotalWidthChars() const;
};

// The columns for the project's data kind and one row per measurement.
CMeasurementTable FillTable(const CTesselData& doc);

struct CTableSaveOptions {
  bool includeHeadings = true;
  bool quoteStrings = true;
  int delimiterChoice = 0;  // 0 Tab, 1 Comma, 2 Space, 3 Other
  std::string otherText;
  char Delimiter() const;
};

// Every field followed by the delimiter, lines ending in CR LF, texts written as they stand.
std::string TableText(const CMeasurementTable& table, const CTableSaveOptions& options);
