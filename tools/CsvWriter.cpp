/*
 * Turns data points into delimited text in one of two layouts chosen by the style. The long layout
 * has a row per reading; the wide layout has a row per point and a column per carrier. Both share
 * the number, time and level helpers. Every frequency passes through Carrier first, so readings
 * from both receivers on one carrier share a frequency value and, in the wide layout, a column.
 */
#include "tools/CsvWriter.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "readers/CsvReader.h"

namespace {

constexpr double kReceiverBOffset = 250000;

// Only frequencies above the offset are shifted: 250869.0 becomes 869.0, while 869.0 stays as it
// is.
double Carrier(double f) { return f > kReceiverBOffset ? f - kReceiverBOffset : f; }

double UnitsPerMHz(const char* unit) {
  if (std::strcmp(unit, "Hz") == 0) return 1e6;
  if (std::strcmp(unit, "kHz") == 0) return 1e3;
  // Any unit other than "Hz" or "kHz" is treated as MHz.
  return 1;
}

// The shortest text that reads back to the same double.
std::string Number(double v, char decimal) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  // If to_chars fails, the text is empty.
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (decimal != '.')
    for (char& c : text)
      if (c == '.') c = decimal;
  return text;
}

std::string IsoTime(const POINTBLOCK& b) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", b.year, b.month, b.day, b.hour, b.minute,
                b.second);
  return text;
}

// Unix seconds through the reader's own reading of the ISO text: one calendar for both.
std::string UnixTime(const POINTBLOCK& b) {
  double seconds = 0;
  ParseCsvTime(IsoTime(b), '.', seconds);
  // The integer cast drops any fraction of a second.
  return std::to_string(int64_t(seconds));
}

struct CCarrierColumn {
  double frequencyMHz;
  int16_t channel;
};

}  // namespace

std::string WriteCsvText(const std::vector<CDataPoint>& points, const CCsvStyle& style) {
  const char d = style.delimiter;
  const std::string end = style.crlf ? "\r\n" : "\n";
  const double perMHz = UnitsPerMHz(style.frequencyUnit);
  const std::string levelUnit = style.dbuv ? "dBuV" : "dBm";
  auto name = [&](const std::string& text) { return style.quoteHeader ? "\"" + text + "\"" : text; };
  // Levels in dBuV add 107 to the dBm reading, so -90 becomes 17.
  auto level = [&](int16_t rssi) { return std::to_string(rssi + (style.dbuv ? 107 : 0)); };
  auto time = [&](const POINTBLOCK& b) { return style.time == CCsvStyle::Time::Iso ? IsoTime(b) : UnixTime(b); };
  const bool timed = style.time != CCsvStyle::Time::None;

  std::string out = style.bom ? "\xEF\xBB\xBF" : "";
  out += "# simulated drive" + end;
  out += name("latitude") + d + name("longitude");
  if (timed) out += d + name("time");
  if (!style.wide) {
    // The column name follows the scale: "kHz" gives freq_khz, and an unknown unit falls back to
    // freq_mhz.
    out += d + name(std::string("freq_") + (perMHz == 1 ? "mhz" : perMHz == 1e3 ? "khz" : "hz"));
    out += d + name("level_" + levelUnit);
    if (style.channel) out += d + name("channel");
    if (style.samples) out += d + name("samples");
    out += end;
    // A point without readings writes no row in this layout.
    for (const CDataPoint& p : points) {
      const std::string where = Number(p.block.latitude, style.decimal) + d + Number(p.block.longitude, style.decimal) +
                                (timed ? d + time(p.block) : std::string());
      for (const CDssData& r : p.readings) {
        out += where + d + Number(Carrier(r.frequencyMHz) * perMHz, style.decimal) + d + level(r.rssi);
        if (style.channel) out += d + std::to_string(r.channelNumber);
        if (style.samples) out += d + std::to_string(r.sampleCount);
        out += end;
      }
    }
    return out;
  }

  std::vector<CCarrierColumn> carriers;
  // This is a linear search by exact frequency. It returns carriers.size() when the carrier is
  // new, which is the test used just below.
  auto columnOf = [&](double f) {
    for (size_t i = 0; i < carriers.size(); ++i)
      if (carriers[i].frequencyMHz == f) return i;
    return carriers.size();
  };
  // Columns follow the order in which carriers first appear, and each column's channel number
  // comes from its first reading.
  for (const CDataPoint& p : points)
    for (const CDssData& r : p.readings)
      if (columnOf(Carrier(r.frequencyMHz)) == carriers.size())
        carriers.push_back({Carrier(r.frequencyMHz), r.channelNumber});
  for (const auto& c : carriers) {
    // Header frequencies always use '.' whatever style.decimal is, for example "CH12 851.025 MHz
    // dBuV".
    std::string header = Number(c.frequencyMHz * perMHz, '.') + " " + style.frequencyUnit;
    if (style.channel) header = "CH" + std::to_string(c.channel) + " " + header;
    if (style.dbuv) header += " dBuV";
    out += d + name(header);
  }
  out += end;
  std::vector<std::string> cells;
  for (const CDataPoint& p : points) {
    cells.assign(carriers.size(), std::string());
    for (const CDssData& r : p.readings) {
      std::string& cell = cells[columnOf(Carrier(r.frequencyMHz))];
      // When a point has two readings on one carrier, only the first is kept. A carrier with no
      // reading in the point leaves an empty cell.
      if (cell.empty()) cell = level(r.rssi);
    }
    out += Number(p.block.latitude, style.decimal) + d + Number(p.block.longitude, style.decimal);
    if (timed) out += d + time(p.block);
    for (const auto& cell : cells) out += d + cell;
    out += end;
  }
  return out;
}
