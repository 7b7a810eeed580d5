// Writes GPS points as a delimited text log, in the layouts and number forms the reader
// accepts: the simulator's delimited text drives and the reader's test fixtures.
#pragma once

#include <string>
#include <vector>

#include "model/Records.h"

struct CCsvStyle {
  enum class Time { Iso, Unix, None };
  bool wide = false;         // one row per point, one column per carrier
  char delimiter = ',';
  char decimal = '.';
  bool samples = true;       // long layout: a samples column with each reading's sample count
  bool channel = true;       // long: a channel column; wide: "CH12 851.025" headers
  Time time = Time::Iso;
  const char* frequencyUnit = "MHz";  // "MHz", "kHz" or "Hz"
  bool dbuv = false;         // levels in dBuV (dBm + 107)
  bool quoteHeader = false;
  bool crlf = false;
  bool bom = false;
};

// Receiver B's offset (250000 MHz) is taken off every frequency: a text log has no receivers.
std::string WriteCsvText(const std::vector<CDataPoint>& points, const CCsvStyle& style);
