/*
 * Reads a delimited text log into data points. CCsvLines cuts the file into lines through a
 * bounded buffer. ReadCsvPoints holds the header and the lines up to kSampleLines data lines after
 * it, and DetectFromLines chooses a layout from them. Those held lines are then replayed, and the
 * rest of the file streams through CCsvRowReader. The row reader parses each row's position,
 * optional time and levels, merges consecutive rows with equal time and position into one
 * CDataPoint, and records skips in the shared CCsvReadResult. ReadCsvFile moves the points into
 * the document and reports refusals or skipped rows through IFeedback.
 */
#include "readers/CsvReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "readers/LogStream.h"
#include "readers/CsvText.h"

using namespace csvtext;

namespace {

// ---- Reading -------------------------------------------------------------------------

// Lines of the file through one bounded buffer; a line longer than kMaxLine is passed
// over and reported as such.
class CCsvLines {
 public:
  // A small file gets a buffer of its own size.
  explicit CCsvLines(CBinaryFile& file)
      : file_(file), buffer_(size_t(std::min<uint64_t>(kMaxLine + kChunk, file.Length() + 1))) {}

  // The next line without its end; false at the end of the file.
  bool Next(char*& begin, size_t& size, bool& tooLong) {
    // Each call starts clear; only a line whose start was dropped sets tooLong.
    tooLong = false;
    for (;;) {
      char* start = buffer_.data() + head_;
      const size_t have = tail_ - head_;
      // A complete line is buffered: head_ moves past its newline, and the returned bytes stay
      // valid only until the next call refills or moves the buffer.
      if (auto* nl = static_cast<char*>(std::memchr(start, '\n', have))) {
        size = size_t(nl - start);
        head_ += size + 1;
        return Deliver(start, size, begin, tooLong);
      }
      // No newline within kMaxLine bytes: the held bytes are discarded, so memory never grows past
      // the buffer, and skipping_ turns the line's eventual end into one empty tooLong line.
      if (have >= kMaxLine) {
        skipping_ = true;  // the rest of this line is dropped as it comes
        head_ = tail_ = 0;
        continue;
      }
      // At end of file the remainder is a last line without a newline; with nothing left, a
      // pending skip still reports its line once before false is returned.
      if (end_) {
        if (have == 0 && !skipping_) return false;
        size = have;
        head_ = tail_;
        if (have == 0) {
          skipping_ = false;
          ++line_;
          tooLong = true;
          begin = buffer_.data();
          return true;
        }
        return Deliver(start, size, begin, tooLong);
      }
      Refill();
    }
  }
  // The number of the line last returned, counting blank, comment and dropped lines, as used in
  // skip reports.
  size_t Line() const { return line_; }

 private:
  bool Deliver(char* start, size_t& size, char*& begin, bool& tooLong) {
    ++line_;
    // A trailing carriage return is cut so CRLF files give the same fields as LF ones.
    if (size > 0 && start[size - 1] == '\r') --size;
    // The three marker bytes are removed only from the very first line, before the header is
    // split.
    if (line_ == 1 && size >= 3 && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0) {
      start += 3;
      size -= 3;
    }
    begin = start;
    // The line's start was already discarded, so only an empty tooLong line is delivered and the
    // flag is cleared for the next line.
    if (skipping_) {
      skipping_ = false;
      tooLong = true;
      size = 0;
    }
    return true;
  }
  void Refill() {
    // Moving the unread bytes to the front keeps all free space at the end, so reads always append
    // at tail_.
    if (head_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + head_, tail_ - head_);
      tail_ -= head_;
      head_ = 0;
    }
    // At most kChunk per read and never past the buffer; a small file's buffer of Length() + 1
    // bytes leaves room for the zero-byte read that marks its end.
    const size_t want = std::min(kChunk, buffer_.size() - tail_);
    if (want == 0) {
      // A file longer than it said: a full buffer without a line end is a line too long.
      skipping_ = true;
      head_ = tail_ = 0;
      return;
    }
    const size_t got = file_.Read(buffer_.data() + tail_, want);
    tail_ += got;
    // A zero-byte read marks the end; Next then hands out whatever remains as the last line.
    if (got == 0) end_ = true;
  }

  CBinaryFile& file_;
  std::vector<char> buffer_;
  // Unread bytes lie in buffer_ from head_ up to tail_.
  size_t head_ = 0;
  size_t tail_ = 0;
  size_t line_ = 0;
  bool end_ = false;
  // The current line has already lost its start and is being dropped up to its newline.
  bool skipping_ = false;
};

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day at the end of each year; each 400-year era has
  // 146097 days, so era and year of era split any date, negative years included.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Day of a March-based year: March gives (153*0+2)/5 = 0, April (153*1+2)/5 = 31, May
  // (153*2+2)/5 = 61, following the 31- and 30-day month pattern.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  // The inverse: it shifts to a March-based day count, then peels off eras, years of era and
  // months with the same 153/5 pattern; month counts 10 and 11 wrap to January and February of the
  // following year.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = int(yy + (m <= 2));
}

// Reads exactly n decimal digits starting at `at`; false when they run past the text or any is not
// a digit, so signs and spaces are refused.
bool Digits(std::string_view t, size_t at, size_t n, int& value) {
  if (at + n > t.size()) return false;
  value = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    value = value * 10 + (t[i] - '0');
  }
  return true;
}

bool ParseIsoTime(std::string_view t, char decimal, double& seconds) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The date part is fixed-width: a four-digit year, then the same separator ('-' or '/') at both
  // positions, then two-digit month and day.
  if (!Digits(t, 0, 4, year) || t.size() < 10 || (t[4] != '-' && t[4] != '/') || t[7] != t[4] ||
      !Digits(t, 5, 2, month) || !Digits(t, 8, 2, day))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  size_t p = 10;
  double fraction = 0;
  // A time part is optional; when present it needs hh:mm, and may add :ss and a fraction after '.'
  // or the file's decimal mark.
  if (p < t.size()) {
    if (t[p] != 'T' && t[p] != 't' && t[p] != ' ') return false;
    ++p;
    if (!Digits(t, p, 2, hour) || p + 2 >= t.size() || t[p + 2] != ':' || !Digits(t, p + 3, 2, minute)) return false;
    p += 5;
    if (p < t.size() && t[p] == ':') {
      if (!Digits(t, p + 1, 2, second)) return false;
      p += 3;
      if (p < t.size() && (t[p] == '.' || t[p] == decimal)) {
        size_t q = p + 1;
        double scale = 0.1;
        while (q < t.size() && t[q] >= '0' && t[q] <= '9') {
          fraction += (t[q] - '0') * scale;
          scale /= 10;
          ++q;
        }
        // A decimal mark with no digits after it is refused.
        if (q == p + 1) return false;
        p = q;
      }
    }
    if (hour > 23 || minute > 59 || second > 60) return false;
  }
  int offsetMinutes = 0;
  // An optional zone follows: Z, or a sign with hh and optional mm, with or without a colon; no
  // zone means UTC.
  if (p < t.size()) {
    if (t[p] == 'Z' || t[p] == 'z') {
      ++p;
    } else if (t[p] == '+' || t[p] == '-') {
      const int sign = t[p] == '-' ? -1 : 1;
      int oh = 0, om = 0;
      if (!Digits(t, p + 1, 2, oh)) return false;
      p += 3;
      if (p < t.size() && t[p] == ':') ++p;
      if (p < t.size()) {
        if (!Digits(t, p, 2, om)) return false;
        p += 2;
      }
      if (oh > 23 || om > 59) return false;
      offsetMinutes = sign * (oh * 60 + om);
    }
  }
  if (p != t.size()) return false;
  const int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day));
  // The offset is subtracted to reach UTC: +02:00 gives offsetMinutes 120 and takes 7200 seconds
  // off the local time.
  seconds = double(days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60) + fraction;
  return seconds >= 0 && seconds <= kLatestUnixSeconds;
}

// What a data row must give, by role; filled per row.
struct CRowValues {
  double latitude = 0;
  double longitude = 0;
  double time = 0;
};

class CCsvRowReader {
 public:
  CCsvRowReader(const CCsvLayout& layout, CCsvReadResult& result) : layout_(layout), result_(result) {
    // The time column is optional; without it every row's time stays 0, so rows merge by position
    // alone.
    hasTime_ = layout.Column(CsvRole::Time) >= 0;
  }

  void Row(char* line, size_t size, size_t lineNumber, bool tooLong) {
    // A dropped line counts as skipped, while blank and comment lines are ignored without being
    // counted.
    if (tooLong) return Skip(lineNumber, "line too long");
    if (IsBlankOrComment(std::string_view(line, size))) return;
    // SplitFields unquotes in place, so fields_ points into line and is valid only for this row.
    if (!SplitFields(line, size, layout_.delimiter, fields_)) return Skip(lineNumber, "quote not closed");
    std::string reason;
    if (layout_.wide ? WideRow(reason) : LongRow(reason)) {
      ++result_.rowsRead;
    } else {
      Skip(lineNumber, reason);
    }
  }

 private:
  // Every skip is counted, but only the first kListedSkips keep their line and reason.
  void Skip(size_t line, std::string reason) {
    ++result_.rowsSkipped;
    if (result_.firstSkipped.size() < CCsvReadResult::kListedSkips)
      result_.firstSkipped.push_back({line, std::move(reason)});
  }

  // The field of a role; false (with the reason) when the row lacks it.
  bool Field(int column, const char* what, std::string_view& out, std::string& reason) const {
    // An unmapped role (-1), a short row and a field of only spaces or tabs all count as missing;
    // the untrimmed field is returned because the parsers trim it.
    if (column < 0 || size_t(column) >= fields_.size() || Trim(fields_[size_t(column)]).empty()) {
      reason = std::string("missing field (") + what + ")";
      return false;
    }
    out = fields_[size_t(column)];
    return true;
  }
  bool Number(int column, const char* what, double& value, std::string& reason) const {
    std::string_view text;
    if (!Field(column, what, text, reason)) return false;
    if (!ParseCsvNumber(text, layout_.decimal, value)) {
      reason = std::string("text in a number (") + what + ")";
      return false;
    }
    return true;
  }

  // Both coordinates are parsed before either range is checked, so a text error in longitude is
  // reported ahead of a latitude range error.
  bool Position(CRowValues& v, std::string& reason) const {
    if (!Number(layout_.Column(CsvRole::Latitude), "latitude", v.latitude, reason)) return false;
    if (!Number(layout_.Column(CsvRole::Longitude), "longitude", v.longitude, reason)) return false;
    if (std::fabs(v.latitude) > 90) {
      reason = "latitude outside \xC2\xB1" "90";
      return false;
    }
    if (std::fabs(v.longitude) > 180) {
      reason = "longitude outside \xC2\xB1" "180";
      return false;
    }
    if (hasTime_) {
      std::string_view text;
      if (!Field(layout_.Column(CsvRole::Time), "time", text, reason)) return false;
      if (!ParseCsvTime(text, layout_.decimal, v.time)) {
        reason = "time not ISO 8601 or Unix seconds";
        return false;
      }
    }
    return true;
  }

  bool Level(std::string_view text, bool dbuv, const char* what, int16_t& rssi, std::string& reason) const {
    double level = 0;
    if (!ParseCsvNumber(text, layout_.decimal, level)) {
      reason = std::string("text in a number (") + what + ")";
      return false;
    }
    // dBuV becomes dBm by adding kDbuvToDbm: 40 dBuV gives -67 dBm.
    if (dbuv) level += kDbuvToDbm;
    // Written as a negated range test, so NaN fails as well.
    if (!(level >= kMinLevelDbm && level <= kMaxLevelDbm)) {
      reason = "level outside -200 \xE2\x80\xA6 +50 dBm";
      return false;
    }
    // lround rounds halves away from zero: -67.5 becomes -68.
    rssi = int16_t(std::lround(level));
    return true;
  }

  bool LongRow(std::string& reason) {
    CRowValues v;
    if (!Position(v, reason)) return false;
    double f = 0;
    if (!Number(layout_.Column(CsvRole::Frequency), "frequency", f, reason)) return false;
    // With frequencyScale 0 the magnitude decides: 1800000000 becomes 1800 MHz, 900000 becomes 900
    // MHz, and 450 stays 450 MHz.
    f = ToMHz(f, layout_.frequencyScale);
    if (!(f > 0)) {
      reason = "frequency not above 0";
      return false;
    }
    if (!(f < kMaxFrequencyMHz)) {
      reason = "frequency above 250 GHz";
      return false;
    }
    std::string_view levelText;
    int16_t rssi = 0;
    if (!Field(layout_.Column(CsvRole::Level), "level", levelText, reason) ||
        !Level(levelText, layout_.levelDbuv, "level", rssi, reason))
      return false;
    int16_t channel = 0;
    // Channel is optional: an unmapped, missing or blank cell leaves 0; with a comma decimal mark,
    // "12,0" is accepted as 12.
    if (const int c = layout_.Column(CsvRole::Channel); c >= 0 && size_t(c) < fields_.size() &&
                                                        !Trim(fields_[size_t(c)]).empty()) {
      int64_t n = 0;
      if (!ParseInteger(fields_[size_t(c)], layout_.decimal, n) || n < 0 || n > std::numeric_limits<int16_t>::max()) {
        reason = "channel not a whole number from 0 to 32767";
        return false;
      }
      channel = int16_t(n);
    }
    uint16_t samples = 1;
    // Samples default to 1 when the column is absent or blank.
    if (const int c = layout_.Column(CsvRole::Samples); c >= 0 && size_t(c) < fields_.size() &&
                                                        !Trim(fields_[size_t(c)]).empty()) {
      int64_t n = 0;
      if (!ParseInteger(fields_[size_t(c)], layout_.decimal, n) || n < 1 || n > 65535) {
        reason = "samples not a whole number from 1 to 65535";
        return false;
      }
      samples = uint16_t(n);
    }
    PointFor(v).readings.push_back(CDssData{channel, rssi, f, samples});
    return true;
  }

  bool WideRow(std::string& reason) {
    CRowValues v;
    if (!Position(v, reason)) return false;
    // readings_ is scratch reused across rows; the levels are gathered there first, so a bad cell
    // rejects the whole row before any point is made or extended.
    readings_.clear();
    for (const CCsvCarrier& carrier : layout_.carriers) {
      // A row shorter than a carrier's column gives no reading of that carrier without being
      // skipped.
      if (size_t(carrier.column) >= fields_.size()) continue;
      const std::string_view cell = fields_[size_t(carrier.column)];
      if (Trim(cell).empty()) continue;  // no reading of this carrier here
      int16_t rssi = 0;
      // The carrier's header text names the field in the skip reason.
      if (!Level(cell, carrier.levelDbuv, layout_.header[size_t(carrier.column)].c_str(), rssi, reason)) return false;
      readings_.push_back(CDssData{carrier.channel, rssi, carrier.frequencyMHz, 1});
    }
    // A row whose carrier cells are all blank still makes or reuses a point, with no readings.
    CDataPoint& point = PointFor(v);
    point.readings.insert(point.readings.end(), readings_.begin(), readings_.end());
    return true;
  }

  // The open point when the row repeats its time and position, else a new one.
  CDataPoint& PointFor(const CRowValues& v) {
    auto& points = result_.points;
    // A point holds at most kMaxPointReadings; a wide row adds up to one per carrier.
    const size_t room = kMaxPointReadings - layout_.carriers.size();
    // Only the last point can be reused: consecutive rows with exactly equal coordinates and time
    // merge, and a repeat after another position starts a new point. The room test leaves space
    // for a full wide row, so readingTotal stays within 16 bits.
    if (open_ && v.latitude == last_.latitude && v.longitude == last_.longitude && v.time == last_.time &&
        points.back().readings.size() < room)
      return points.back();
    open_ = true;
    last_ = v;
    POINTBLOCK b;
    b.latitude = v.latitude;
    b.longitude = v.longitude;
    if (hasTime_) {
      // Times here are never negative because ParseCsvTime refuses them, so / and % split cleanly:
      // 90061 gives day 1 and 3661 s, which is 01:01:01.
      const int64_t whole = int64_t(std::floor(v.time));
      int y = 0;
      unsigned m = 0, d = 0;
      CivilFromDays(whole / 86400, y, m, d);
      const int64_t s = whole % 86400;
      b.year = uint16_t(y);
      b.month = uint8_t(m);
      b.day = uint8_t(d);
      b.hour = uint8_t(s / 3600);
      b.minute = uint8_t(s / 60 % 60);
      b.second = uint8_t(s % 60);
    }
    b.height = -100000;  // no height, as a fix record gives none
    b.fixKind = 3;       // a fix whose kind the log does not give
    return points.emplace_back(b);
  }

  const CCsvLayout& layout_;
  CCsvReadResult& result_;
  std::vector<std::string_view> fields_;
  std::vector<CDssData> readings_;
  bool hasTime_ = false;
  bool open_ = false;
  CRowValues last_;
};

}  // namespace

// ---- Public --------------------------------------------------------------------------

bool ParseCsvNumber(std::string_view text, char decimal, double& value) {
  text = Trim(text);
  // from_chars does not accept a leading '+', so it is dropped here; everything else must form the
  // number.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  char local[64];
  // With a comma mark the text is copied into local with ',' turned into '.', and any '.' is
  // refused: "-12,5" reads as -12.5, "1.234,5" fails, and texts over 64 characters fail.
  if (decimal == ',') {
    if (text.size() > sizeof local) return false;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '.') return false;  // a grouping mark, or the other decimal mark
      local[i] = text[i] == ',' ? '.' : text[i];
    }
    first = local;
    last = local + text.size();
  }
  auto [end, ec] = std::from_chars(first, last, value);
  // The whole text must be consumed, and spelled-out infinities or NaN are refused.
  return ec == std::errc() && end == last && std::isfinite(value);
}

bool ParseCsvTime(std::string_view text, char decimal, double& unixSeconds) {
  text = Trim(text);
  // Unix seconds are tried first; a date text stops the number parse at its first separator and
  // falls through to ISO parsing.
  if (ParseCsvNumber(text, decimal, unixSeconds)) return unixSeconds >= 0 && unixSeconds <= kLatestUnixSeconds;
  return ParseIsoTime(text, decimal, unixSeconds);
}

bool ReadCsvPoints(CBinaryFile& file, const CCsvOptions& options, CCsvReadResult& result) {
  // The result is reset so nothing from an earlier read remains.
  result = CCsvReadResult{};
  // Reading starts from byte 0 whatever the file's current position.
  if (!file.Seek(0)) {
    result.refusal = "it could not be read.";
    return false;
  }
  CCsvLines lines(file);
  char* line = nullptr;
  size_t size = 0;
  bool tooLong = false;

  // The header and the first data lines decide the layout; they are read again below.
  struct CHeld {
    std::string text;
    size_t number;
    bool tooLong;
  };
  std::vector<CHeld> held;
  std::vector<std::string> sample;
  // Lines are held until kSampleLines data lines follow the header; blank, comment and dropped
  // lines after the header are held too, so they keep their line numbers when replayed.
  while (sample.size() <= kSampleLines && lines.Next(line, size, tooLong)) {
    const std::string_view view(line, size);
    // Before the header, leading blank and comment lines are passed over, and a dropped first line
    // is refused since no header can come from it.
    if (sample.empty()) {
      if (tooLong) {
        result.refusal = "its header row is longer than a megabyte.";
        return false;
      }
      if (IsBlankOrComment(view)) continue;
    }
    held.push_back({std::string(view), lines.Line(), tooLong});
    if (!tooLong && !IsBlankOrComment(view)) sample.emplace_back(view);
  }
  const CCsvLayout layout = DetectFromLines(sample, options);
  if (!layout.Usable()) {
    result.refusal = layout.problem;
    return false;
  }

  CCsvRowReader rows(layout, result);
  // Replay starts at 1 because held[0] is the header.
  for (size_t i = 1; i < held.size(); ++i)
    rows.Row(held[i].text.data(), held[i].text.size(), held[i].number, held[i].tooLong);
  // The held texts are released before the rest of the file streams through.
  held.clear();
  while (lines.Next(line, size, tooLong)) rows.Row(line, size, lines.Line(), tooLong);

  bool anyReading = false;
  for (auto& p : result.points) {
    // PointFor keeps each point within kMaxPointReadings, so the count fits the 16-bit
    // readingTotal.
    p.block.readingTotal = uint16_t(p.readings.size());
    anyReading = anyReading || !p.readings.empty();
  }
  // Every row may have been skipped, or wide rows may have made only empty points; either way the
  // points are dropped, and the skip list stays for the message.
  if (!anyReading) {
    result.refusal = "none of its rows could be read.";
    result.points.clear();
    return false;
  }
  // The file's time comes from the first point, and only when a time column exists.
  if (layout.Column(CsvRole::Time) >= 0) {
    const POINTBLOCK& b = result.points.front().block;
    result.timeText = LogTimeText(b.month, b.day, b.year, b.hour, b.minute, b.second);
  }
  return true;
}

std::string CsvRefusedText(const std::string& path, const std::string& reason) {
  return "The file \"" + path + "\" was not loaded as delimited text: " + reason;
}

std::string CsvSkippedText(const std::string& path, const CCsvReadResult& result) {
  std::string text = std::to_string(result.rowsSkipped) + (result.rowsSkipped == 1 ? " row" : " rows") + " of \"" +
                     path + "\" could not be read and " + (result.rowsSkipped == 1 ? "was" : "were") + " skipped";
  // "the first:" tells the user that more rows were skipped than are listed.
  text += result.rowsSkipped > result.firstSkipped.size() ? "; the first:" : ":";
  for (const auto& s : result.firstSkipped) text += "\nline " + std::to_string(s.line) + ": " + s.reason;
  return text;
}

bool ReadCsvFile(CTesselData& doc, CBinaryFile& file, IFeedback& feedback, const CCsvOptions& options) {
  CCsvReadResult result;
  // The document's path names the file in messages when set; otherwise the file's own path is
  // used.
  const std::string& path = doc.currentFilePath.empty() ? file.Path() : doc.currentFilePath;
  if (!ReadCsvPoints(file, options, result)) {
    std::string text = CsvRefusedText(path, result.refusal);
    // A refusal also lists the first skipped rows, which show why no row gave a reading.
    for (const auto& s : result.firstSkipped) text += "\nline " + std::to_string(s.line) + ": " + s.reason;
    feedback.ShowMessage(text, "Invalid File", MsgIcon::Error);
    return false;
  }
  const size_t count = result.points.size();
  doc.gpsPoints.insert(doc.gpsPoints.end(), std::make_move_iterator(result.points.begin()),
                       std::make_move_iterator(result.points.end()));
  // The value appended is the count of points moved in.
  doc.readingsPerFile.push_back(int32_t(count));
  doc.fileTimeText = result.timeText;
  // Skips in an accepted file are reported as information, not as an error.
  if (result.rowsSkipped > 0) feedback.ShowMessage(CsvSkippedText(path, result), kCsvTitle, MsgIcon::Information);
  return true;
}
