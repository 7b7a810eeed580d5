/*
 * Builds printf-style text into a std::string. Format walks the format string and parses each
 * directive into a CDirective. Floating conversions go to FloatText, which renders through
 * std::to_chars, so the decimal point does not follow the locale. The other conversions are
 * rebuilt as a single directive and passed to snprintf. FormatShownNumber drops the sign of a
 * value that shows as zero, and ParseNumber takes only a whole finite number.
 */
#include "model/NumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

struct CDirective {
  bool left = false, plus = false, space = false, zero = false, alternate = false;
  int width = 0;
  // -1: no precision given.
  int precision = -1;
  // The modifier letters as written, e.g. "ll".
  std::string length;
  char conversion = 0;
};

std::string Padded(std::string body, const CDirective& directive, bool numeric) {
  if (int(body.size()) >= directive.width) return body;
  const size_t fill = size_t(directive.width) - body.size();
  if (directive.left) return body + std::string(fill, ' ');
  // Zeros go after a sign: "-5" at width 4 gives "-005". Non-numeric text (inf, nan) is padded
  // with spaces.
  if (directive.zero && numeric) {
    const size_t sign = !body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ') ? 1 : 0;
    return body.insert(sign, fill, '0');
  }
  return std::string(fill, ' ') + body;
}

std::string FloatText(double value, const CDirective& directive) {
  char buffer[512];
  const char lower = char(std::tolower(static_cast<unsigned char>(directive.conversion)));
  // printf's defaults: 6 digits, and %g with 0 digits treated as 1.
  int precision = directive.precision < 0 ? 6 : directive.precision;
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
    // Without a precision, the hex form is the shortest exact one.
    r = directive.precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex)
                           : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex, precision);
  }
  // A value too long for the buffer (%f of 1e300 with many decimals) falls back to %e.
  if (r.ec != std::errc()) r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
  std::string body(buffer, r.ptr);
  // to_chars writes hex with no "0x" prefix, so it is added after any sign.
  if (lower == 'a') body.insert(body[0] == '-' ? 1 : 0, "0x");
  // An upper-case conversion letter upper-cases the whole text, including "NAN" and "INF".
  if (directive.conversion != lower)
    for (char& c : body) c = char(std::toupper(static_cast<unsigned char>(c)));
  // A sign or space is added only when the text has no '-'.
  if (body.empty() || body[0] != '-') {
    if (directive.plus)
      body.insert(0, 1, '+');
    else if (directive.space)
      body.insert(0, 1, ' ');
  }
  return Padded(std::move(body), directive, finite);
}

// One non-floating conversion through printf itself, with width and precision resolved.
template <typename T>
std::string PlainText(const CDirective& directive, T value) {
  std::string format = "%";
  if (directive.left) format += '-';
  if (directive.plus) format += '+';
  if (directive.space) format += ' ';
  if (directive.zero) format += '0';
  if (directive.alternate) format += '#';
  if (directive.width > 0) format += std::to_string(directive.width);
  if (directive.precision >= 0) format += "." + std::to_string(directive.precision);
  format += directive.length;
  format += directive.conversion;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // A first call with no buffer measures the length; the second writes into a string one byte
  // longer for the terminator. A zero length gives an empty string.
  const int n = std::snprintf(nullptr, 0, format.c_str(), value);
  if (n <= 0) return {};
  std::string out(size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format.c_str(), value);
#pragma GCC diagnostic pop
  out.resize(size_t(n));
  return out;
}

std::string Signed(const CDirective& directive, va_list& args) {
  const std::string& l = directive.length;
  // The modifier picks the type va_arg must read; "h" and "hh" arrive promoted to int, and printf
  // applies them from the kept modifier.
  if (l == "l") return PlainText(directive, va_arg(args, long));
  if (l == "ll") return PlainText(directive, va_arg(args, long long));
  if (l == "z" || l == "t") return PlainText(directive, va_arg(args, std::ptrdiff_t));
  if (l == "j") return PlainText(directive, va_arg(args, std::intmax_t));
  return PlainText(directive, va_arg(args, int));
}

std::string Unsigned(const CDirective& directive, va_list& args) {
  const std::string& l = directive.length;
  if (l == "l") return PlainText(directive, va_arg(args, unsigned long));
  if (l == "ll") return PlainText(directive, va_arg(args, unsigned long long));
  if (l == "z" || l == "t") return PlainText(directive, va_arg(args, size_t));
  if (l == "j") return PlainText(directive, va_arg(args, std::uintmax_t));
  return PlainText(directive, va_arg(args, unsigned));
}

std::string Format(const char* format, va_list& args) {
  std::string out;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    ++p;
    // "%%" gives one '%' and uses no argument.
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    CDirective directive;
    for (;; ++p) {
      if (*p == '-') directive.left = true;
      else if (*p == '+') directive.plus = true;
      else if (*p == ' ') directive.space = true;
      else if (*p == '0') directive.zero = true;
      else if (*p == '#') directive.alternate = true;
      else break;
    }
    if (*p == '*') {
      directive.width = va_arg(args, int);
      // A negative '*' width means left-aligned, as in printf. A negative '*' precision counts as
      // none: FloatText uses 6 and PlainText omits it.
      if (directive.width < 0) {
        directive.left = true;
        directive.width = -directive.width;
      }
      ++p;
    } else {
      while (std::isdigit(static_cast<unsigned char>(*p))) directive.width = directive.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      directive.precision = 0;
      if (*p == '*') {
        directive.precision = va_arg(args, int);
        ++p;
      } else {
        while (std::isdigit(static_cast<unsigned char>(*p)))
          directive.precision = directive.precision * 10 + (*p++ - '0');
      }
    }
    while (*p && std::string_view("hlLzjt").find(*p) != std::string_view::npos) directive.length += *p++;
    directive.conversion = *p;
    // A '%' at the very end of the format ends the output.
    if (!*p) break;
    ++p;
    switch (directive.conversion) {
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        out += FloatText(directive.length == "L" ? double(va_arg(args, long double)) : va_arg(args, double), directive);
        break;
      case 'd': case 'i': out += Signed(directive, args); break;
      case 'u': case 'o': case 'x': case 'X': out += Unsigned(directive, args); break;
      case 'c': out += PlainText(directive, va_arg(args, int)); break;
      case 's': {
        const char* text = va_arg(args, const char*);
        out += PlainText(directive, text ? text : "(null)");
        break;
      }
      case 'p': out += PlainText(directive, va_arg(args, void*)); break;
      // An unknown conversion gives no text and reads no argument.
      default: break;
    }
  }
  return out;
}

}  // namespace

std::string PrintfText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = VPrintfText(format, args);
  va_end(args);
  return out;
}

std::string VPrintfText(const char* format, va_list args) {
  va_list copy;
  // Format advances the list it is given; working on a copy leaves the caller's list as it was.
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

std::string FormatShownNumber(const char* format, double value) {
  // "%.1f" of -0.04 gives "-0.0", which becomes "0.0"; "-0.1" keeps its sign.
  std::string text = FormatNumber(format, value);
  // The number's own sign: a '-' before a digit; dropped when every digit after it is 0.
  for (size_t minus = text.find('-'); minus != std::string::npos; minus = text.find('-', minus + 1)) {
    if (minus + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[minus + 1]))) continue;
    size_t end = minus + 1;
    bool zero = true;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) {
      zero = zero && (text[end] == '0' || text[end] == '.');
      ++end;
    }
    if (zero) text.erase(minus, 1);
    // Only the first '-' followed by a digit is examined.
    break;
  }
  return text;
}

std::string ExactNumberText(double value) {
  char buffer[64];
  // Without a format, to_chars gives the shortest text that reads back as exactly the same double.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

std::optional<double> ParseNumber(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes no leading '+', so one is removed; "+-5" is then rejected rather than read as
  // -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Trailing characters, an out-of-range value ("1e999") and "inf" or "nan" all give nullopt; "
  // 12.5\n" gives 12.5.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}
