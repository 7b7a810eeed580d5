// Delimited text logs (CSV, TSV, ...) of any receiver: a header row, then either one row
// per reading ("long") or one row per position with a column per carrier ("wide").
// The rows become GPS points with one reading per carrier, as a KLF log gives them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/BinaryFile.h"
#include "model/CsvOptions.h"
#include "model/Feedback.h"
#include "model/ProjectData.h"
#include "model/Records.h"

// One carrier column of a wide file.
struct CCsvCarrier {
  int column = -1;
  double frequencyMHz = 0;
  int16_t channel = 0;
  bool levelDbuv = false;
};

// How a file reads: its delimiter, decimal mark, columns and their roles.
struct CCsvLayout {
  char delimiter = ',';
  char decimal = '.';
  bool wide = false;
  std::vector<std::string> header;                // the header's fields, unquoted
  std::array<int, kCsvRoleCount> column{};        // per role, the column index or -1
  double frequencyScale = 0;                      // MHz per unit; 0: by each value's magnitude
  bool levelDbuv = false;                         // long layout: the level column is in dBuV
  std::vector<CCsvCarrier> carriers;              // wide layout
  // Why the file cannot be read as it stands (empty when it can); `unclear` when the
  // user might settle it by choosing the columns.
  std::string problem;
  bool unclear = false;

  CCsvLayout() { column.fill(-1); }
  int Column(CsvRole role) const { return column[size_t(role)]; }
  bool Usable() const { return problem.empty(); }
};

// Reads the layout from the first bytes of a file (a few kilobytes are enough).
CCsvLayout DetectCsvLayout(std::string_view head, const CCsvOptions& options);

// The first data rows of the head as fields, for a preview.
std::vector<std::vector<std::string>> CsvPreviewRows(std::string_view head, const CCsvLayout& layout, size_t rows);

// The header's fields joined by '|' in lower case: the key under which a choice of
// columns is remembered.
std::string CsvHeaderKey(const CCsvLayout& layout);

// Options as "lat=COL,lon=COL,..." (the command line's --csv-columns) and back;
// parsing returns false with a reason on a bad text.
bool ParseCsvColumns(const std::string& text, CCsvOptions& options, std::string& error);
std::string CsvColumnsText(const CCsvOptions& options);

struct CCsvSkippedRow {
  size_t line = 0;
  std::string reason;
};

struct CCsvReadResult {
  std::vector<CDataPoint> points;
  size_t rowsRead = 0;     // data rows that gave readings or a position
  size_t rowsSkipped = 0;
  std::vector<CCsvSkippedRow> firstSkipped;  // at most kListedSkips
  std::string refusal;     // why no point came out of the file (empty on success)
  std::string timeText;    // the time of the first point, as the other logs give it
  static constexpr size_t kListedSkips = 5;
};

// Reads the whole file from its start. False (with `refusal` set) when the file has no
// header, lacks position or level columns, or gives no usable row.
bool ReadCsvPoints(CBinaryFile& file, const CCsvOptions& options, CCsvReadResult& result);

// The load's reader: appends the points to gpsPoints and their number to readingsPerFile,
// sets fileTimeText; tells the user of skipped rows, or why the file was refused.
bool ReadCsvFile(CTesselData& doc, CBinaryFile& file, IFeedback& feedback, const CCsvOptions& options);

// The message texts.
constexpr const char* kCsvTitle = "Delimited Text";
std::string CsvRefusedText(const std::string& path, const std::string& reason);
std::string CsvSkippedText(const std::string& path, const CCsvReadResult& result);

// Number parsing shared with the command line: a whole field as a finite double with the
// decimal mark given; no locale is involved.
bool ParseCsvNumber(std::string_view text, char decimal, double& value);
// A time as ISO 8601 (UTC unless an offset is given) or Unix seconds; seconds since 1970.
bool ParseCsvTime(std::string_view text, char decimal, double& unixSeconds);
