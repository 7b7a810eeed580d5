// Text helpers shared by the CSV layout detection and the CSV reader.
#include "readers/CsvText.h"

#include <cmath>
#include <cstring>

namespace csvtext {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
  return t;
}

bool IsBlankOrComment(std::string_view line) {
  line = Trim(line);
  return line.empty() || line.front() == '#';
}

// Splits a line into fields, removing quotes in place. False when a quote is not closed.
bool SplitFields(char* p, size_t n, char delimiter, std::vector<std::string_view>& fields) {
  fields.clear();
  char* const end = p + n;
  char* s = p;
  for (;;) {
    char* q = s;
    while (q < end && *q == ' ') ++q;
    if (q < end && *q == '"') {
      char* out = q;
      char* r = q + 1;
      bool closed = false;
      while (r < end) {
        if (*r == '"') {
          if (r + 1 < end && r[1] == '"') {
            *out++ = '"';
            r += 2;
            continue;
          }
          closed = true;
          ++r;
          break;
        }
        *out++ = *r++;
      }
      if (!closed) return false;
      fields.emplace_back(q, size_t(out - q));
      while (r < end && *r != delimiter) ++r;  // anything after the closing quote is dropped
      if (r >= end) return true;
      s = r + 1;
      continue;
    }
    char* d = static_cast<char*>(std::memchr(s, delimiter, size_t(end - s)));
    if (!d) {
      fields.emplace_back(s, size_t(end - s));
      return true;
    }
    fields.emplace_back(s, size_t(d - s));
    s = d + 1;
  }
}

std::vector<std::string> SplitCopy(const std::string& line, char delimiter) {
  std::string copy = line;
  std::vector<std::string_view> views;
  SplitFields(copy.data(), copy.size(), delimiter, views);
  std::vector<std::string> out;
  out.reserve(views.size());
  for (auto v : views) out.emplace_back(Trim(v));
  return out;
}

// Fields of a line counted the way SplitFields would cut it.
size_t CountFields(const std::string& line, char delimiter) {
  size_t count = 1;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == delimiter && !quoted) ++count;
  }
  return count;
}

// "-12,5" or "-12.5": a number whose decimal mark is `mark`.
bool LooksDecimal(std::string_view t, char mark) {
  t = Trim(t);
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  const size_t at = t.find(mark);
  if (at == std::string_view::npos || at == 0 || at + 1 == t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (i != at && !(t[i] >= '0' && t[i] <= '9')) return false;
  return true;
}

double ToMHz(double value, double scale) {
  // Dividing by the whole number of units per MHz reads back what a writer multiplied.
  if (scale > 0) return scale >= 1 ? value * scale : value / std::round(1 / scale);
  // By magnitude: carriers lie between a few MHz and a few GHz.
  if (std::fabs(value) >= 1e7) return value / 1e6;
  if (std::fabs(value) >= 1e4) return value / 1e3;
  return value;
}

bool ParseInteger(std::string_view text, char decimal, int64_t& value) {
  double v = 0;
  if (!ParseCsvNumber(text, decimal, v) || v != std::floor(v) || std::fabs(v) > 1e15) return false;
  value = int64_t(v);
  return true;
}

}  // namespace csvtext
