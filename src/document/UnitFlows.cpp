// "Select the metric": the display unit, feet or metres, and what follows it.
#include <cstdio>
#include <cstdlib>

#include "analysis/Processing.h"
#include "document/TesselDoc.h"
#include "mapping/Coordinates.h"
#include "model/NumberText.h"

namespace {

// A height text that is a number (leading blanks allowed, nothing after it).
bool ReadHeight(const std::string& text, double& value) {
  const std::optional<double> number = ParseNumber(text);
  if (!number) return false;
  value = *number;
  return true;
}

}  // namespace

void CTesselDoc::SelectMetric() {
  const int shown = metresPerUnit > 0.5 ? 1 : 0;
  ApplyMetric(ui.AskUnit(shown));
}

std::string CTesselDoc::ConvertHeightText(const std::string& height, bool toMetres) {
  double value = 0;
  if (!ReadHeight(height, value) || !(value > 0)) return height;
  value = toMetres ? value * 0.3048 : value / 0.3048;
  // Fifteen digits keep the value itself: converting back gives the number the user
  // typed, where a two-decimal text would drift (10 ft -> 3.05 m -> 10.01 ft).
  return FormatNumber("%.15g", value);
}

std::string CTesselDoc::HeightBoxText(const std::string& height) {
  double value = 0;
  if (!ReadHeight(height, value)) return height;
  const std::string shown = FormatNumber("%5.2f", value);
  double back = 0;
  // Texts the user typed with up to two decimals stand as typed.
  if (ReadHeight(shown, back) && back == value) return height;
  return shown;
}

void CTesselDoc::ApplyMetric(int unitIndex) {
  const double previous = metresPerUnit;
  SetMetresPerUnit(*this, unitIndex == 1 ? 1.0 : 0.3048);
  if (previous != metresPerUnit && (resultsValid || showRawReadings)) {
    double w = 0;
    double h = 0;
    DataBoxMetres(*this, w, h);
    gridCellB = w / 50 / metresPerUnit;
    gridCellA = h / 50 / metresPerUnit;
    IControlPanel& controls = ui.ControlPanel();
    for (const CResolutionSetting& r : GpsResolutionSettings(*this, w, h))
      controls.SetResolution(r.axis, r.value, r.minimum, r.maximum, r.unit);
    if (panel.reliabilityExpanded) controls.SetRadiusText(FormatNumber("%3.1f", panel.reliabilityRadius / metresPerUnit));
    const bool toMetres = metresPerUnit > 0.5;
    for (CApFile& ap : apFiles) ap.height = ConvertHeightText(ap.height, toMetres);
  }
  ui.UpdateAllViews();
}
