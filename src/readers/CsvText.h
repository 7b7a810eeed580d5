// Text helpers shared by the CSV layout detection and the CSV reader: field splitting,
// trimming, whole numbers and frequency units, and the limits both keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "readers/CsvReader.h"

namespace csvtext {

inline constexpr size_t kMaxLine = size_t(1) << 20;  // longer lines are skipped, never held whole
inline constexpr size_t kChunk = size_t(1) << 20;
inline constexpr size_t kSampleLines = 20;           // data lines the detection looks at
inline constexpr double kMaxFrequencyMHz = 250000;   // the second KLF receiver's offset starts here
inline constexpr double kMinLevelDbm = -200;
inline constexpr double kMaxLevelDbm = 50;
inline constexpr double kDbuvToDbm = -107;           // 50 ohm
inline constexpr double kLatestUnixSeconds = 253402300799.0;  // 9999-12-31 23:59:59
inline constexpr size_t kMaxPointReadings = 65535;   // readingTotal is 16 bits

char Lower(char c);
std::string LowerAscii(std::string_view text);
std::string_view Trim(std::string_view t);
bool IsBlankOrComment(std::string_view line);
bool SplitFields(char* p, size_t n, char delimiter, std::vector<std::string_view>& fields);
std::vector<std::string> SplitCopy(const std::string& line, char delimiter);
size_t CountFields(const std::string& line, char delimiter);
bool LooksDecimal(std::string_view t, char mark);
double ToMHz(double value, double scale);
bool ParseInteger(std::string_view text, char decimal, int64_t& value);
// Lines: the header first, then sample data lines (blank and comment lines left out).
CCsvLayout DetectFromLines(const std::vector<std::string>& lines, const CCsvOptions& options);

}  // namespace csvtext
