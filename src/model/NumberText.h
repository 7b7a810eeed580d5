// Numbers as text and back, the same whatever locale the program runs in: a '.' decimal
// point always, no grouping. Every dialog, panel box, export and table goes through here.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

// printf into a string. The floating conversions (f, e, g and their capitals) are written
// by std::to_chars, so they never take the locale's decimal comma; the others are plain
// printf, which no locale changes.
std::string PrintfText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VPrintfText(const char* format, va_list args);

// A format holding one floating conversion ("%5.3f", "%4.1f dB") applied to one value.
std::string FormatNumber(const char* format, double value);

// FormatNumber without the sign of a value that shows as zero: "0.00", never "-0.00" (a
// fitted mean error is zero but for rounding).
std::string FormatShownNumber(const char* format, double value);

// The shortest text that reads back as exactly the same double.
std::string ExactNumberText(double value);

// A typed number: blanks around it are allowed, the rest must be one finite number with a
// '.' decimal point and nothing after it. Anything else is no number.
std::optional<double> ParseNumber(std::string_view text);
