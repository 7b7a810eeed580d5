/*
 * Turns each CsvRole into its short text name; a value outside the enumeration gets an empty
 * string.
 */
#include "model/CsvOptions.h"

const char* CsvRoleName(CsvRole role) {
  switch (role) {
    case CsvRole::Latitude: return "lat";
    case CsvRole::Longitude: return "lon";
    case CsvRole::Frequency: return "freq";
    case CsvRole::Level: return "level";
    case CsvRole::Time: return "time";
    case CsvRole::Channel: return "channel";
    case CsvRole::Samples: return "samples";
  }
  return "";
}
