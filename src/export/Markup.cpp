#include "export/Markup.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <vector>

std::string EscapeMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string EscapeNotes(const std::string& text) {
  static const std::string kBreak = "<br>";
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t next = text.find(kBreak, at);
    out += EscapeMarkup(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return out;
    out += kBreak;
    at = next + kBreak.size();
  }
}

std::string EscapeFileReference(const std::string& reference) {
  std::string encoded;
  for (char c : reference) {
    if (c == '%' || c == '#' || c == '?') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", unsigned(static_cast<unsigned char>(c)));
      encoded += hex;
    } else {
      encoded += c;
    }
  }
  return EscapeMarkup(encoded);
}

std::string Printf(const char* format, ...) {
  // Numbers use a '.' decimal point whatever locale the application runs in.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  const locale_t previous = uselocale(cLocale);
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    std::vector<char> buffer(size_t(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.assign(buffer.data(), size_t(n));
  }
  va_end(args);
  uselocale(previous);
  return out;
}
