// How a delimited text log is to be read: what the user (or the command line) fixed;
// everything left unset is detected from the file.
#pragma once

#include <array>
#include <cstddef>
#include <string>

// The columns a delimited text log can give.
enum class CsvRole { Latitude, Longitude, Frequency, Level, Time, Channel, Samples };
constexpr size_t kCsvRoleCount = 7;

enum class CsvLevelUnit { Auto, Dbm, Dbuv };

struct CCsvOptions {
  char delimiter = 0;  // 0: detected among ',', ';', '\t', '|'
  char decimal = 0;    // 0: detected; else '.' or ','
  CsvLevelUnit levelUnit = CsvLevelUnit::Auto;
  // Per role, the column's header name (case-insensitive) or its 1-based number;
  // empty: found by the header's name.
  std::array<std::string, kCsvRoleCount> columns;

  bool operator==(const CCsvOptions&) const = default;
  bool IsDefault() const { return *this == CCsvOptions{}; }
};

// The short role names of the command line and the settings ("lat", "lon", ...).
const char* CsvRoleName(CsvRole role);
