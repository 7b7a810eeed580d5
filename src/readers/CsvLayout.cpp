// The layout of a CSV file: which column holds what, read from the header's names and
// units or given by the user, the delimiter and decimal mark, and the preview rows.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "readers/CsvReader.h"
#include "readers/CsvText.h"

using namespace csvtext;

namespace {

// The order must follow the CsvRole values, because RoleText indexes this table by role for error
// messages.
const char* const kRoleTexts[kCsvRoleCount] = {"latitude", "longitude", "frequency", "level",
                                               "time",     "channel",   "samples"};

const char* RoleText(CsvRole role) { return kRoleTexts[size_t(role)]; }

// ---- Header names --------------------------------------------------------------------

// Lower case, units in brackets dropped, separators as '_'.
std::string NormaliseHeader(std::string_view raw) {
  // Bracket depth drops units: "Level [dBm]" gives "level" and "Freq-MHz" gives "freq_mhz"; runs
  // of separators collapse to one '_' and trailing ones are trimmed.
  std::string out;
  int depth = 0;
  for (char c : raw) {
    if (c == '(' || c == '[') ++depth;
    else if (c == ')' || c == ']') depth = std::max(0, depth - 1);
    else if (depth == 0) {
      c = Lower(c);
      if (c == ' ' || c == '-' || c == '.' || c == '/' || c == '_') {
        if (!out.empty() && out.back() != '_') out += '_';
      } else {
        out += c;
      }
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

// Only an exact match of the normalised name counts; -1 when none fits.
int RoleOfName(const std::string& name) {
  static const std::pair<const char*, CsvRole> kNames[] = {
      {"lat", CsvRole::Latitude},        {"latitude", CsvRole::Latitude},   {"lon", CsvRole::Longitude},
      {"lng", CsvRole::Longitude},       {"long", CsvRole::Longitude},      {"longitude", CsvRole::Longitude},
      {"freq", CsvRole::Frequency},      {"frequency", CsvRole::Frequency}, {"freq_mhz", CsvRole::Frequency},
      {"rssi", CsvRole::Level},          {"level", CsvRole::Level},         {"dbm", CsvRole::Level},
      {"level_dbm", CsvRole::Level},     {"power", CsvRole::Level},         {"time", CsvRole::Time},
      {"timestamp", CsvRole::Time},      {"datetime", CsvRole::Time},       {"channel", CsvRole::Channel},
      {"ch", CsvRole::Channel},          {"samples", CsvRole::Samples},     {"count", CsvRole::Samples},
      {"n", CsvRole::Samples},
  };
  for (const auto& [text, role] : kNames)
    if (name == text) return int(role);
  return -1;
}

int RoleOfHeader(std::string_view raw) {
  std::string name = NormaliseHeader(raw);
  int role = RoleOfName(name);
  if (role >= 0) return role;
  // A unit written after the name: "freq_khz", "rssi_dbuv", "time_utc".
  static const char* const kUnits[] = {"_ghz", "_mhz", "_khz", "_hz",  "_dbm",         "_dbuv",
                                       "_db\xc2\xb5v", "_db\xce\xbcv", "_deg", "_utc", "_s"};
  // "rssi_dbuv" is not a known name, so the "_dbuv" suffix is cut and "rssi" maps to the level
  // role.
  for (const char* unit : kUnits) {
    const size_t n = std::strlen(unit);
    // The name must be longer than the unit, so a header that is only a unit never leaves an empty
    // name to look up.
    if (name.size() > n && name.compare(name.size() - n, n, unit) == 0) {
      role = RoleOfName(name.substr(0, name.size() - n));
      if (role >= 0) return role;
    }
  }
  return -1;
}

// Any occurrence anywhere in the lowered header counts, so "Level (dBuV)" marks the level as dBuV.
bool SaysDbuv(const std::string& lower) {
  for (const char* unit : {"dbuv", "db\xc2\xb5v", "db\xce\xbcv", "db\xb5v"})
    if (lower.find(unit) != std::string::npos) return true;
  return false;
}

// MHz per unit from a header's unit; 0 when it gives none.
double FrequencyScaleOf(const std::string& lower) {
  // Longer units are tested first because "ghz", "mhz" and "khz" all contain "hz": "freq_khz"
  // gives 1e-3, not 1e-6.
  if (lower.find("ghz") != std::string::npos) return 1000;
  if (lower.find("mhz") != std::string::npos) return 1;
  if (lower.find("khz") != std::string::npos) return 1e-3;
  if (lower.find("hz") != std::string::npos) return 1e-6;
  return 0;
}

// A carrier column's header: "851.0250", "851.025 MHz", "CH12 851.0250".
bool CarrierOfHeader(std::string_view raw, CCsvCarrier& carrier) {
  std::string lower = LowerAscii(Trim(raw));
  auto isAlpha = [](char c) { return c >= 'a' && c <= 'z'; };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  carrier.channel = 0;
  // A channel tag is "ch" not preceded by a letter (so "each" is skipped), optionally "channel",
  // then separators and up to six digits not followed by a digit or decimal mark; it is erased so
  // its digits are not read as the frequency, e.g. "CH12 851.0250" gives channel 12 and 851.025.
  for (size_t at = lower.find("ch"); at != std::string::npos; at = lower.find("ch", at + 1)) {
    if (at > 0 && isAlpha(lower[at - 1])) continue;
    size_t p = at + 2;
    if (lower.compare(p, 5, "annel") == 0) p += 5;
    while (p < lower.size() && (lower[p] == ' ' || lower[p] == '_' || lower[p] == '#' || lower[p] == ':' ||
                                lower[p] == '-'))
      ++p;
    size_t q = p;
    while (q < lower.size() && isDigit(lower[q]) && q - p < 6) ++q;
    if (q == p || (q < lower.size() && (isDigit(lower[q]) || lower[q] == '.' || lower[q] == ','))) continue;
    int channel = 0;
    std::from_chars(lower.data() + p, lower.data() + q, channel);
    // A number too large for int16 is not taken as a channel and the search goes on.
    if (channel > std::numeric_limits<int16_t>::max()) continue;
    carrier.channel = int16_t(channel);
    lower.erase(at, q - at);
    break;
  }
  size_t p = 0;
  while (p < lower.size() && !isDigit(lower[p])) ++p;
  if (p == lower.size()) return false;
  size_t q = p;
  bool mark = false;
  // At most one decimal mark is accepted, only when a digit follows it, and a comma becomes '.' so
  // from_chars can read it: "851,025 mhz" gives 851.025.
  while (q < lower.size() &&
         (isDigit(lower[q]) || (!mark && (lower[q] == '.' || lower[q] == ',') && q + 1 < lower.size() &&
                                isDigit(lower[q + 1])))) {
    if (!isDigit(lower[q])) {
      mark = true;
      lower[q] = '.';
    }
    ++q;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(lower.data() + p, lower.data() + q, value);
  // The negated comparison also rejects NaN as well as zero.
  if (ec != std::errc() || !(value > 0)) return false;
  const std::string unit = lower.substr(q);
  carrier.frequencyMHz = ToMHz(value, FrequencyScaleOf(unit));
  carrier.levelDbuv = SaysDbuv(lower);
  return carrier.frequencyMHz > 0 && carrier.frequencyMHz < kMaxFrequencyMHz;
}

// ---- Detection -----------------------------------------------------------------------

char DetectDelimiter(const std::vector<std::string>& lines) {
  // Each candidate scores by how many later lines split into the same field count as the header;
  // ties go to more fields, a header with fewer than two fields drops the candidate, and 0 means
  // none fitted. The caller ensures lines[0] exists.
  char best = 0;
  size_t bestConsistent = 0;
  size_t bestFields = 0;
  for (char c : {',', ';', '\t', '|'}) {
    const size_t fields = CountFields(lines[0], c);
    if (fields < 2) continue;
    size_t consistent = 0;
    for (size_t i = 1; i < lines.size(); ++i)
      if (CountFields(lines[i], c) == fields) ++consistent;
    if (consistent > bestConsistent || (consistent == bestConsistent && fields > bestFields)) {
      best = c;
      bestConsistent = consistent;
      bestFields = fields;
    }
  }
  return best;
}

char DetectDecimal(const std::vector<std::string>& lines, char delimiter) {
  // A comma delimiter leaves the point as the only possible decimal mark.
  if (delimiter == ',') return '.';
  size_t commas = 0;
  size_t points = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    for (const std::string& field : SplitCopy(lines[i], delimiter)) {
      if (LooksDecimal(field, ',')) ++commas;
      if (LooksDecimal(field, '.')) ++points;
    }
  }
  // Ties, including no decimal fields at all, go to the point.
  return commas > points ? ',' : '.';
}

// The column a --csv-columns entry names: a header field, else a 1-based number.
int ResolveColumn(const std::string& given, const std::vector<std::string>& header) {
  // A header name matches first, case-insensitively, so a column named "2" wins over the number 2;
  // otherwise "3" is read as 1-based and gives index 2.
  const std::string want = LowerAscii(Trim(given));
  for (size_t i = 0; i < header.size(); ++i)
    if (LowerAscii(header[i]) == want) return int(i);
  int64_t number = 0;
  if (ParseInteger(want, '.', number) && number >= 1 && size_t(number) <= header.size()) return int(number - 1);
  return -1;
}

bool AllNumbers(const std::vector<std::string>& fields, char decimal) {
  double v = 0;
  // Each field may use either mark, so a first row of numbers written either way is recognised as
  // data rather than a header.
  for (const auto& f : fields)
    if (!ParseCsvNumber(f, decimal, v) && !ParseCsvNumber(f, decimal == '.' ? ',' : '.', v)) return false;
  return true;
}

}  // namespace

namespace csvtext {

CCsvLayout DetectFromLines(const std::vector<std::string>& lines, const CCsvOptions& options) {
  CCsvLayout layout;
  if (lines.empty()) {
    layout.problem = "it has no header row.";
    return layout;
  }
  layout.delimiter = options.delimiter ? options.delimiter : DetectDelimiter(lines);
  if (!layout.delimiter) {
    layout.problem = "its first row is not a header of delimited columns (comma, semicolon, tab or '|').";
    layout.unclear = true;
    // The comma split still gives a header so the caller has something to show beside the problem.
    layout.delimiter = ',';
    layout.header = SplitCopy(lines[0], ',');
    return layout;
  }
  layout.decimal = options.decimal ? options.decimal : DetectDecimal(lines, layout.delimiter);
  layout.header = SplitCopy(lines[0], layout.delimiter);
  if (AllNumbers(layout.header, layout.decimal)) {
    layout.problem = "it has no header row (its first row holds only numbers).";
    layout.unclear = true;
    return layout;
  }

  // Roles given explicitly come first; the header's names fill the others.
  std::vector<bool> taken(layout.header.size(), false);
  // A column given for a role is marked taken, so the header-name pass below cannot give it a
  // second role.
  for (size_t r = 0; r < kCsvRoleCount; ++r) {
    if (options.columns[r].empty()) continue;
    const int c = ResolveColumn(options.columns[r], layout.header);
    if (c < 0) {
      layout.problem = "the column \"" + options.columns[r] + "\" given for the " + RoleText(CsvRole(r)) +
                       " is not in its header.";
      layout.unclear = true;
      return layout;
    }
    layout.column[r] = c;
    taken[size_t(c)] = true;
  }
  std::string ambiguity;
  for (size_t c = 0; c < layout.header.size(); ++c) {
    if (taken[c]) continue;
    const int r = RoleOfHeader(layout.header[c]);
    // Roles given explicitly are skipped here even when this column's name also fits them.
    if (r < 0 || !options.columns[size_t(r)].empty()) continue;
    int& slot = layout.column[size_t(r)];
    // A second column fitting an already filled role keeps the first one; only the first such
    // clash is recorded for the message.
    if (slot >= 0) {
      if (ambiguity.empty())
        ambiguity = "the columns \"" + layout.header[size_t(slot)] + "\" and \"" + layout.header[c] +
                    "\" could both be the " + RoleText(CsvRole(r)) + ".";
      continue;
    }
    slot = int(c);
    taken[c] = true;
  }

  const int freq = layout.Column(CsvRole::Frequency);
  const int level = layout.Column(CsvRole::Level);
  if (freq >= 0) {
    const std::string lower = LowerAscii(layout.header[size_t(freq)]);
    layout.frequencyScale = FrequencyScaleOf(lower);
  }
  if (level >= 0) {
    const std::string lower = LowerAscii(layout.header[size_t(level)]);
    // Auto reads the unit from the level header; otherwise the option forces dBuV or not.
    layout.levelDbuv = options.levelUnit == CsvLevelUnit::Auto ? SaysDbuv(lower) : options.levelUnit == CsvLevelUnit::Dbuv;
  }
  if (freq < 0) {
    // No frequency column: carriers are the columns whose header holds a frequency.
    for (size_t c = 0; c < layout.header.size(); ++c) {
      if (taken[c]) continue;
      // The + 1 caps wide files at kMaxPointReadings - 1 carrier columns.
      if (layout.carriers.size() + 1 >= kMaxPointReadings) break;
      CCsvCarrier carrier;
      if (!CarrierOfHeader(layout.header[c], carrier)) continue;
      carrier.column = int(c);
      if (options.levelUnit != CsvLevelUnit::Auto) carrier.levelDbuv = options.levelUnit == CsvLevelUnit::Dbuv;
      layout.carriers.push_back(carrier);
    }
    layout.wide = !layout.carriers.empty();
  }

  // The layout stays unclear unless every check passes; the order of the checks decides which
  // single problem is reported.
  layout.unclear = true;
  if (layout.Column(CsvRole::Latitude) < 0 || layout.Column(CsvRole::Longitude) < 0) {
    layout.problem = "no latitude and longitude columns were found in its header.";
  } else if (!ambiguity.empty()) {
    layout.problem = ambiguity;
  } else if (freq >= 0 && level < 0) {
    layout.problem = "no level column was found in its header.";
  } else if (freq < 0 && !layout.wide) {
    layout.problem = "no frequency and level columns were found in its header, nor columns named by a frequency.";
  } else {
    layout.unclear = false;
  }
  return layout;
}

}  // namespace csvtext

// ---- Public --------------------------------------------------------------------------

CCsvLayout DetectCsvLayout(std::string_view head, const CCsvOptions& options) {
  std::vector<std::string> lines;
  size_t at = 0;
  // A UTF-8 byte-order mark before the header is skipped.
  if (head.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
  // The sample holds up to kSampleLines + 1 kept lines, the header plus kSampleLines rows; blank,
  // comment and overlong lines are not counted.
  while (at < head.size() && lines.size() <= kSampleLines) {
    size_t nl = head.find('\n', at);
    // An unfinished last line of a longer file is left out of the sample.
    if (nl == std::string_view::npos && lines.size() > 1) break;
    if (nl == std::string_view::npos) nl = head.size();
    std::string_view line = head.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!IsBlankOrComment(line) && line.size() <= kMaxLine) lines.emplace_back(line);
    at = nl + 1;
  }
  return DetectFromLines(lines, options);
}

std::vector<std::vector<std::string>> CsvPreviewRows(std::string_view head, const CCsvLayout& layout, size_t rows) {
  std::vector<std::vector<std::string>> out;
  // The first non-blank, non-comment line is the header and is left out of the preview rows.
  size_t at = head.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  bool headerSeen = false;
  while (at < head.size() && out.size() < rows) {
    size_t nl = head.find('\n', at);
    if (nl == std::string_view::npos) nl = head.size();
    std::string line(head.substr(at, nl - at));
    at = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsBlankOrComment(line)) continue;
    if (!headerSeen) {
      headerSeen = true;
      continue;
    }
    out.push_back(SplitCopy(line, layout.delimiter));
  }
  return out;
}

// Lowering each name makes headers that differ only in case give the same key.
std::string CsvHeaderKey(const CCsvLayout& layout) {
  std::string key;
  for (size_t i = 0; i < layout.header.size(); ++i) {
    if (i) key += '|';
    key += LowerAscii(layout.header[i]);
  }
  return key;
}

bool ParseCsvColumns(const std::string& text, CCsvOptions& options, std::string& error) {
  size_t at = 0;
  // The <= lets the text after the last comma be read, and empty entries such as in "lat=1,,lon=2"
  // are skipped.
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    const std::string_view entry = Trim(std::string_view(text).substr(at, comma - at));
    at = comma + 1;
    if (entry.empty()) continue;
    const size_t eq = entry.find('=');
    // Without '=' the whole entry is the name; the check below then reports it as malformed.
    const std::string name = LowerAscii(Trim(entry.substr(0, std::min(eq, entry.size()))));
    int role = -1;
    for (size_t r = 0; r < kCsvRoleCount; ++r)
      if (name == CsvRoleName(CsvRole(r))) role = int(r);
    if (eq == std::string_view::npos || role < 0 || Trim(entry.substr(eq + 1)).empty()) {
      error = "expected ROLE=COLUMN with ROLE one of lat, lon, freq, level, time, channel, samples, not \"" +
              std::string(entry) + "\"";
      return false;
    }
    // A role named twice keeps the column of its last entry.
    options.columns[size_t(role)] = std::string(Trim(entry.substr(eq + 1)));
  }
  return true;
}

// Writes the given roles back as ROLE=column pairs joined by commas in role order, the form
// ParseCsvColumns reads.
std::string CsvColumnsText(const CCsvOptions& options) {
  std::string text;
  for (size_t r = 0; r < kCsvRoleCount; ++r) {
    if (options.columns[r].empty()) continue;
    if (!text.empty()) text += ',';
    text += std::string(CsvRoleName(CsvRole(r))) + "=" + options.columns[r];
  }
  return text;
}
