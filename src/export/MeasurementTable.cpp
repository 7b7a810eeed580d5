/*
 * Builds the measurement table for the project's data kind and writes it as delimited text.
 * FillTable picks one filler by dataKind (GPS, CSD or mixed); any other kind gives an empty table.
 * Each filler first declares its columns through AddColumns, then adds rows made by EmptyRow.
 * EmptyRow copies each column's text flag and width, so row cells line up with the headings by
 * index. TableText walks the headings and then the rows in that order.
 */
#include "export/MeasurementTable.h"

#include <cstdio>

#include "mapping/Coordinates.h"
#include "model/NumberText.h"
#include "model/Receivers.h"

namespace {

std::string FormatInt(long long value) { return std::to_string(value); }

// "%d", or "0%d" below 10.
std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  // 7 gives "07"; 12 stays "12".
  if (value < 10) text.insert(text.begin(), '0');
  return text;
}

struct CColumnSpec {
  const char* heading;
  int width;
  bool text;
};

void AddColumns(CMeasurementTable& t, std::initializer_list<CColumnSpec> specs) {
  // Headings are centred (align 2), like the cells EmptyRow makes.
  for (const auto& s : specs) t.columns.push_back({uint8_t(s.text ? 1 : 0), s.heading, s.width, 2});
}

std::vector<CTableCell> EmptyRow(const CMeasurementTable& t) {
  std::vector<CTableCell> row;
  row.reserve(t.columns.size());
  for (const auto& c : t.columns) row.push_back({c.isText, "", c.widthChars, 2});
  return row;
}

const char* FixText(uint8_t fixKind) {
  switch (fixKind) {
    case 0: return "No";
    case 1: return "2D";
    case 2: return "3D";
    default: return "N/A";
  }
}

void FillGps(const CTesselData& doc, CMeasurementTable& t) {
  AddColumns(t, {{"#", 5, false}, {"Frequency", 20, true}, {"Lon", 8, false}, {"Lat", 8, false}, {"GPS", 6, true},
                 {"RSSI", 6, false}});
  for (size_t i = 0; i < doc.gpsPoints.size(); ++i) {
    const CDataPoint& point = doc.gpsPoints[i];
    auto fill = [&](std::vector<CTableCell>& row) {
      row[0].text = FormatInt(static_cast<long long>(i));
      row[2].text = FormatNumber("%3.5f", point.block.longitude);
      row[3].text = FormatNumber("%3.5f", point.block.latitude);
      row[4].text = FixText(point.block.fixKind);
    };
    // A point without readings still gets a row, holding position and fix only, with an empty
    // left-aligned frequency cell. Otherwise each reading gets its own row, repeating the point's
    // number and position.
    if (point.readings.empty()) {
      auto row = EmptyRow(t);
      fill(row);
      row[1].align = 0;
      t.rows.push_back(std::move(row));
      continue;
    }
    for (const CDssData& reading : point.readings) {
      auto row = EmptyRow(t);
      fill(row);
      row[1].text = FormatNumber("%5.4f MHz", CarrierFrequencyMHz(reading.frequencyMHz));
      row[5].text = FormatNumber("%6.1f", double(reading.rssi));
      t.rows.push_back(std::move(row));
    }
  }
}

void FillCsd(const CTesselData& doc, CMeasurementTable& t) {
  // Fewer than one metre per unit is taken as feet for the X and Y headings; values are divided by
  // metresPerUnit either way.
  const bool feet = doc.metresPerUnit < 1;
  // The first location alone decides whether the Lon and Lat columns exist for the whole table.
  const bool geo = !doc.csdLocations.empty() && doc.csdLocations.front().block.isGps;
  AddColumns(t, {{"#", 6, false}, {"Freq(MHz)", 10, true}});
  AddColumns(t, {{feet ? "X(ft)" : "X(m)", 6, false}, {feet ? "Y(ft)" : "Y(m)", 6, false}});
  if (geo) AddColumns(t, {{"Lon", 10, false}, {"Lat", 10, false}});
  AddColumns(t, {{"Sr", 6, false}, {"Sa", 6, false}, {"N", 4, false}, {"Time", 8, true}, {"Date", 10, true}});
  // Sr's index follows the optional columns: #, Freq, X and Y, then Lon and Lat when geo, so 6 or
  // 4.
  const size_t sr = geo ? 6 : 4;
  CSilentFeedback quiet;  // a singular matrix leaves the cells at 0 rather than asking per row
  for (size_t k = 0; k < doc.baseStations.size(); ++k) {
    const CAPInfo& bs = doc.baseStations[k];
    const CChanInfo* channel = k < doc.channels.size() ? &doc.channels[k] : nullptr;
    const size_t n = bs.rawReadings.size();
    size_t point = 0;
    long long nextStart = 0;  // raw reading where the next averaged point begins
    for (size_t m = 0; m < n; ++m) {
      const CData& reading = bs.rawReadings[m];
      auto row = EmptyRow(t);
      // Rows are numbered as station k times this station's raw reading count, plus m.
      row[0].text = FormatInt(static_cast<long long>(k * n + m));
      row[1].text = FormatNumber("%3.4f", bs.frequencyMHz);
      row[2].text = FormatNumber("%3.1f", reading.x / doc.metresPerUnit);
      row[3].text = FormatNumber("%3.1f", reading.y / doc.metresPerUnit);
      if (geo) {
        double lon = 0, lat = 0;
        LocalToGeo(doc, reading.x, reading.y, lon, lat, quiet);
        row[4].text = FormatNumber("%3.5f", lon);
        row[5].text = FormatNumber("%3.5f", lat);
      }
      row[sr].text = FormatNumber("%3.0f", reading.rssiDbm);
      // Each averaged point covers count raw readings, and its Sa and N go on the first raw row of
      // that run. With counts 3 and 2, rows 0 and 3 get them and the other rows get a single
      // blank.
      if (point < bs.points.size() && static_cast<long long>(m) == nextStart) {
        row[sr + 1].text = FormatNumber("%2.0f", bs.points[point].rssiDbm);
        row[sr + 2].text = FormatInt(bs.points[point].count);
        nextStart += bs.points[point].count;
        ++point;
      } else {
        row[sr + 1].text.assign(1, ' ');
        row[sr + 2].text.assign(1, ' ');
      }
      // Times come from the channel with the station's index, when that channel exists and has a
      // time for this reading.
      if (channel && m < channel->readingTimes.size()) {
        const CTimeData& time = channel->readingTimes[m];
        row[sr + 3].text = TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
        // The stored year counts from 1980.
        row[sr + 4].text = TwoDigits(time.month) + "/" + TwoDigits(time.day) + "/" + std::to_string(time.year + 1980);
      }
      t.rows.push_back(std::move(row));
    }
  }
}

void FillMixed(const CTesselData& doc, CMeasurementTable& t) {
  AddColumns(t, {{"#", 5, false}, {"Freq(MHz)", 10, true}, {"Lon", 10, false}, {"Lat", 10, false},
                 {"RSSI", 6, false}, {"N", 4, false}});
  CSilentFeedback quiet;
  for (size_t k = 0; k < doc.baseStations.size(); ++k) {
    const CAPInfo& bs = doc.baseStations[k];
    const size_t n = bs.points.size();
    for (size_t m = 0; m < n; ++m) {
      const CData& p = bs.points[m];
      double lon = 0, lat = 0;
      LocalToGeo(doc, p.x, p.y, lon, lat, quiet);
      auto row = EmptyRow(t);
      row[0].text = FormatInt(static_cast<long long>(k * n + m));
      row[1].text = FormatNumber("%3.5f", bs.frequencyMHz);
      row[2].text = FormatNumber("%3.5f", lon);
      row[3].text = FormatNumber("%3.5f", lat);
      row[4].text = FormatNumber("%3.0f", p.rssiDbm);
      row[5].text = FormatInt(p.count);
      t.rows.push_back(std::move(row));
    }
  }
}

}  // namespace

int CMeasurementTable::TotalWidthChars() const {
  int sum = 0;
  for (const auto& c : columns) sum += c.widthChars;
  return sum;
}

CMeasurementTable FillTable(const CTesselData& doc) {
  CMeasurementTable table;
  switch (doc.dataKind) {
    case kDataGps: FillGps(doc, table); break;
    case kDataCsd: FillCsd(doc, table); break;
    case kDataMixed: FillMixed(doc, table); break;
    default: break;
  }
  return table;
}

char CTableSaveOptions::Delimiter() const {
  switch (delimiterChoice) {
    case 0: return '\t';
    case 1: return ',';
    case 2: return ' ';
    // Other uses only the first character of otherText, or a blank when it is empty.
    default: return otherText.empty() ? ' ' : otherText.front();
  }
}

std::string TableText(const CMeasurementTable& table, const CTableSaveOptions& options) {
  const char delimiter = options.Delimiter();
  std::string out;
  // Every field, the last of a line included, is followed by the delimiter.
  auto field = [&](const std::string& text, bool quote) {
    if (quote) out += '"';
    out += text;
    if (quote) out += '"';
    out += delimiter;
  };
  if (options.includeHeadings) {
    // Headings are quoted whenever quoteStrings is set; cells are quoted only when they are also
    // text cells.
    for (const auto& c : table.columns) field(c.text, options.quoteStrings);
    out += "\r\n";
  }
  for (const auto& row : table.rows) {
    for (const auto& cell : row) field(cell.text, options.quoteStrings && cell.isText);
    out += "\r\n";
  }
  return out;
}
