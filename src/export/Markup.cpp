/*
 * Escapes user text for HTML and KML. EscapeMarkup replaces the five markup characters.
 * EscapeNotes applies it only between "<br>" breaks, so those stay markup. EscapeFileReference
 * percent-encodes first and escapes second.
 */
#include "export/Markup.h"

#include <cstdio>

#include "model/NumberText.h"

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
    // Percent-encoding runs before markup escaping, because escaping first would add the '#' of
    // "&#39;", which the encoding would then change; "a#b" becomes "a%23b".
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
