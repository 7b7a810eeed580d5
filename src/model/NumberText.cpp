#include "model/NumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

struct CSpec {
  bool left = false, plus = false, space = false, zero = false, alternate = false;
  int width = 0;
  int precision = -1;
  std::string length;
  char conversion = 0;
};

std::string Padded(std::string body, const CSpec& spec, bool numeric) {
  if (int(body.size()) >= spec.width) return body;
  const size_t fill = size_t(spec.width) - body.size();
  if (spec.left) return body + std::string(fill, ' ');
  if (spec.zero && numeric) {
    const size_t sign = !body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ') ? 1 : 0;
    return body.insert(sign, fill, '0');
  }
  return std::string(fill, ' ') + body;
}

std::string FloatText(double value, const CSpec& spec) {
  char buffer[512];
  const char lower = char(std::tolower(static_cast<unsigned char>(spec.conversion)));
  int precision = spec.precision < 0 ? 6 : spec.precision;
  std::to_chars_result r{};
  const bool finite = std::isfinite(value);
  if (!finite) {
    r.ptr = buffer;
    if (std::signbit(value)) *r.ptr++ = '-';
    for (char c : std::string_view(std::isnan(value) ? "nan" : "inf")) *r.ptr++ = c;
  } else if (lower == 'f') {
    r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  } else if (lower == 'e') {
    r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision);
  } else if (lower == 'g') {
    r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                      precision == 0 ? 1 : precision);
  } else {
    r = spec.precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex)
                           : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex, precision);
  }
  // A value too long for the buffer (%f of 1e300 with many decimals) falls back to %e.
  if (r.ec != std::errc()) r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
  std::string body(buffer, r.ptr);
  if (lower == 'a') body.insert(body[0] == '-' ? 1 : 0, "0x");
  if (spec.conversion != lower)
    for (char& c : body) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (body.empty() || body[0] != '-') {
    if (spec.plus)
      body.insert(0, 1, '+');
    else if (spec.space)
      body.insert(0, 1, ' ');
  }
  return Padded(std::move(body), spec, finite);
}

// One non-floating conversion through printf itself, with width and precision resolved.
template <typename T>
std::string PlainText(const CSpec& spec, T value) {
  std::string format = "%";
  if (spec.left) format += '-';
  if (spec.plus) format += '+';
  if (spec.space) format += ' ';
  if (spec.zero) format += '0';
  if (spec.alternate) format += '#';
  if (spec.width > 0) format += std::to_string(spec.width);
  if (spec.precision >= 0) format += "." + std::to_string(spec.precision);
  format += spec.length;
  format += spec.conversion;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(nullptr, 0, format.c_str(), value);
  if (n <= 0) return {};
  std::string out(size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format.c_str(), value);
#pragma GCC diagnostic pop
  out.resize(size_t(n));
  return out;
}

std::string Signed(const CSpec& spec, va_list& args) {
  const std::string& l = spec.length;
  if (l == "l") return PlainText(spec, va_arg(args, long));
  if (l == "ll") return PlainText(spec, va_arg(args, long long));
  if (l == "z" || l == "t") return PlainText(spec, va_arg(args, std::ptrdiff_t));
  if (l == "j") return PlainText(spec, va_arg(args, std::intmax_t));
  return PlainText(spec, va_arg(args, int));
}

std::string Unsigned(const CSpec& spec, va_list& args) {
  const std::string& l = spec.length;
  if (l == "l") return PlainText(spec, va_arg(args, unsigned long));
  if (l == "ll") return PlainText(spec, va_arg(args, unsigned long long));
  if (l == "z" || l == "t") return PlainText(spec, va_arg(args, size_t));
  if (l == "j") return PlainText(spec, va_arg(args, std::uintmax_t));
  return PlainText(spec, va_arg(args, unsigned));
}

std::string Format(const char* format, va_list& args) {
  std::string out;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    ++p;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    CSpec spec;
    for (;; ++p) {
      if (*p == '-') spec.left = true;
      else if (*p == '+') spec.plus = true;
      else if (*p == ' ') spec.space = true;
      else if (*p == '0') spec.zero = true;
      else if (*p == '#') spec.alternate = true;
      else break;
    }
    if (*p == '*') {
      spec.width = va_arg(args, int);
      if (spec.width < 0) {
        spec.left = true;
        spec.width = -spec.width;
      }
      ++p;
    } else {
      while (std::isdigit(static_cast<unsigned char>(*p))) spec.width = spec.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      spec.precision = 0;
      if (*p == '*') {
        spec.precision = va_arg(args, int);
        ++p;
      } else {
        while (std::isdigit(static_cast<unsigned char>(*p))) spec.precision = spec.precision * 10 + (*p++ - '0');
      }
    }
    while (*p && std::string_view("hlLzjt").find(*p) != std::string_view::npos) spec.length += *p++;
    spec.conversion = *p;
    if (!*p) break;
    ++p;
    switch (spec.conversion) {
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        out += FloatText(spec.length == "L" ? double(va_arg(args, long double)) : va_arg(args, double), spec);
        break;
      case 'd': case 'i': out += Signed(spec, args); break;
      case 'u': case 'o': case 'x': case 'X': out += Unsigned(spec, args); break;
      case 'c': out += PlainText(spec, va_arg(args, int)); break;
      case 's': {
        const char* text = va_arg(args, const char*);
        out += PlainText(spec, text ? text : "(null)");
        break;
      }
      case 'p': out += PlainText(spec, va_arg(args, void*)); break;
      default: break;
    }
  }
  return out;
}

}  // namespace

std::string PrintfText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = Format(format, args);
  va_end(args);
  return out;
}

std::string VPrintfText(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  std::string out = Format(format, copy);
  va_end(copy);
  return out;
}

std::string FormatNumber(const char* format, double value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return PrintfText(format, value);
#pragma GCC diagnostic pop
}

std::string ExactNumberText(double value) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

std::optional<double> ParseNumber(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}
