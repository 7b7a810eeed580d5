// The coverage commands of the control panel: "Plot Contour" and the two reliability
// commands of the Reliability Analysis section.
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/Reliability.h"
#include "document/TesselDoc.h"
#include "model/NumberText.h"

namespace {

// The coverage runs reach the panel through this.
class CPanelForCoverage : public ICoveragePanel {
 public:
  // Forwards the coverage runs' panel calls to the control panel, except the power range, which
  // goes through the document's ShowPowerRange.
  explicit CPanelForCoverage(CTesselDoc& doc) : doc_(doc), panel_(doc.ui.ControlPanel()) {}
  void SetResolution(char axis, double value, double minimum, double maximum, const std::string& unit) override {
    panel_.SetResolution(axis, value, minimum, maximum, unit);
  }
  void SetPowerRange(int low, int high) override { doc_.ShowPowerRange(low, high); }
  void ShowSignalPower() override { panel_.ShowCoverageKind(kCoveragePower); }
  void SetTransparency(int percent) override { panel_.SetTransparency(percent); }
  void UpdateCoverageControls() override { panel_.UpdateCoverageControls(); }
  void RebuildTree() override { panel_.RebuildTree(); }

 private:
  CTesselDoc& doc_;
  IControlPanel& panel_;
};

// A list line with the frequency formatted and the station's name spliced in for "%s".
std::string ListLine(const char* format, double frequency, const std::string& name) {
  // The name is spliced in after formatting, so a '%' in a station's name is never read as a
  // directive. The format's "%%s" comes out as "%s" and then takes the name, and only its first
  // occurrence is replaced.
  std::string line = FormatNumber(format, frequency);
  const size_t at = line.find("%s");
  if (at != std::string::npos) line.replace(at, 2, name);
  return line;
}

std::string WithList(const char* format, const std::string& list) { return FormatText(format, list); }

// A box that holds no number reads as 0.
double ReadBox(const std::string& text) { return ParseNumber(text).value_or(0.0); }

// Texts of the two reliability commands, which differ in small ways.
struct CReliabilityTexts {
  const char* noneTitle;
  const char* listOne;
  const char* listMany;
  const char* lineMerged;
  const char* lineNamed;
  const char* singleShort;
};

// lineMerged is used when data is merged, lineNamed otherwise. singleShort is shown only in
// single-station mode.
constexpr CReliabilityTexts kFromRadius = {
    "Invalid Channel",
    "No enough points for the following channel: \n %s \n",
    "No enough points for the following channels: \n %s \n",
    "%5.3f MHz\n",
    "%5.3f MHz\t %%s\n",
    "No Enough Measurement Points (< 80) for this channel: %5.3f",
};
constexpr CReliabilityTexts kFromReliability = {
    "No Valid Channel",
    "No enough points for the following Channel: \n %s \n",
    "No enough points for the following Channels: \n %s \n",
    "%5.3f MHz\n",
    "%5.3f MHz %%s \n",
    "No Enough Measurement Points (< 80) for this Channel: %5.3f MHz",
};

}  // namespace

void CTesselDoc::PlotContour() {
  // Nothing happens without stations or when another view kind is active.
  if (baseStations.empty() || activeViewKind != 0) return;
  // Every display flag is reset and the results marked not ready before the worker starts.
  showCellRadius = 0;
  showCoverageOverlay = 0;
  showMultipleContours = 0;
  coverageReady = 0;
  hasResults = 0;
  showChannelCoverage = 1;
  // The combined results are about to be replaced.
  ++combinedGeneration;
  SetModified();
  // A restored edit state whose generation differs from the new one drops the document's results
  // as not current.
  ui.StartWorker([this] { return RunCombinedCoverage(); });
}

int CTesselDoc::RunCombinedCoverage() {
  CPanelForCoverage panel(*this);
  // Data kinds from kDataCsd upward take the CSD calculation; lower kinds take the GPS one. Both
  // report to the graph progress.
  const int result = dataKind >= kDataCsd ? ComputeCsdCoverage(*this, ui.GraphProgress(), ui, panel, coverageOptions)
                                          : ComputeGpsCoverage(*this, ui.GraphProgress(), ui, panel, coverageOptions);
  // The views are updated after either run, whatever its result.
  ui.UpdateAllViews();
  return result;
}

namespace {

// The stations a reliability command works on, after the group mode's check of the
// selected stations' point counts.
std::vector<int> ReliabilityScope(CTesselDoc& doc, const CReliabilityTexts& texts) {
  std::vector<int> scope;
  // Mode 2 is group analysis. Every ticked station enters the scope, even one short of points, and
  // HasEnoughPoints later skips it silently. The short ones are gathered into one message.
  if (doc.bsAnalysisMode == 2) {
    std::string list;
    int listed = 0;
    int enough = 0;
    for (size_t s = 0; s < doc.baseStations.size(); ++s) {
      const CAPInfo& bs = doc.baseStations[s];
      if (!bs.isSelected) continue;
      scope.push_back(int(s));
      if (bs.points.size() >= size_t(kReliabilityMinPoints)) {
        ++enough;
        continue;
      }
      ++listed;
      list += doc.mergeData ? FormatNumber(texts.lineMerged, bs.frequencyMHz)
                            : ListLine(texts.lineNamed, bs.frequencyMHz, bs.name);
    }
    // This is also shown when no station is ticked, since enough is then 0.
    if (enough == 0) doc.ui.ShowMessage("No channel has enough point!", texts.noneTitle, MsgIcon::Information);
    if (listed > 0)
      doc.ui.ShowMessage(WithList(listed == 1 ? texts.listOne : texts.listMany, list), "Invalid Channel",
                         MsgIcon::Information);
  } else {
    // Single mode uses only the panel's station, and only when it is in range and ticked.
    // Otherwise the scope is empty and the boxes read N/A.
    const int s = doc.panel.selectedBsIndex;
    if (s >= 0 && size_t(s) < doc.baseStations.size() && doc.baseStations[size_t(s)].isSelected) scope.push_back(s);
  }
  return scope;
}

// Stations short of points: the single mode says so, the group mode listed them already.
bool HasEnoughPoints(CTesselDoc& doc, const CAPInfo& bs, const CReliabilityTexts& texts) {
  if (bs.points.size() >= size_t(kReliabilityMinPoints)) return true;
  // Group mode stays silent here, since ReliabilityScope already listed the short stations.
  if (doc.bsAnalysisMode != 2)
    doc.ui.ShowMessage(FormatNumber(texts.singleShort, bs.frequencyMHz), "Insufficient Points", MsgIcon::Information);
  return false;
}

void FinishReliability(CTesselDoc& doc) {
  // After either command, the display shows cell radii on the power coverage.
  doc.showCellRadius = 1;
  doc.coverageKind = kCoveragePower;
  doc.showChannelCoverage = 0;
  doc.showCoverageOverlay = 0;
  doc.showMultipleContours = 0;
  doc.ui.ControlPanel().Redraw();
  doc.ui.UpdateAllViews();
}

}  // namespace

void CTesselDoc::ReliabilityFromRadius(CReliabilityBoxes& boxes) {
  const double threshold = ReadBox(boxes.threshold);
  // The box is in display units. With metresPerUnit 1000, a box of 2.5 becomes 2500.
  const double radius = ReadBox(boxes.radius) * metresPerUnit;
  panel.reliabilityThresholdDbm = float(threshold);
  panel.reliabilityRadius = float(radius);
  double sumBoundary = 0;
  double sumCell = 0;
  int counted = 0;
  for (int s : ReliabilityScope(*this, kFromRadius)) {
    CAPInfo& bs = baseStations[size_t(s)];
    // A negative radius gives one error per station in scope. A radius of 0, including from an
    // empty box, is skipped silently on the next checks.
    if (radius < 0) {
      ui.ShowMessage("Radius has to be larger than 0!", "Invalid Radius", MsgIcon::Error);
      continue;
    }
    if (!HasEnoughPoints(*this, bs, kFromRadius)) continue;
    if (!(radius > 0) || !HasReliabilityModel(bs)) continue;
    const double boundary = BoundaryReliability(bs, threshold, radius);
    const double cell = CellReliability(bs, threshold, radius);
    // Non-finite results are dropped, and that station keeps its earlier cellRadius.
    if (!std::isfinite(boundary) || !std::isfinite(cell)) continue;
    bs.cellRadius = float(radius);
    sumBoundary += boundary;
    sumCell += cell;
    ++counted;
  }
  if (counted == 0) {
    boxes.boundary = "N/A";
    boxes.cell = "N/A";
  } else {
    // Plain averages over the counted stations: boundaries 0.9 and 0.8 show 0.8500. With none
    // counted, the boxes read N/A and the panel's stored values stay as they were.
    const double boundary = sumBoundary / counted;
    const double cell = sumCell / counted;
    boxes.boundary = FormatNumber("%1.4f", boundary);
    boxes.cell = FormatNumber("%1.4f", cell);
    panel.boundaryReliability = float(boundary);
    panel.cellReliability = float(cell);
  }
  FinishReliability(*this);
}

void CTesselDoc::RadiusFromReliability(CReliabilityBoxes& boxes) {
  const double threshold = ReadBox(boxes.threshold);
  // The probability is taken from the boundary box.
  const double p = ReadBox(boxes.boundary);
  panel.reliabilityThresholdDbm = float(threshold);
  double sumRadius = 0;
  double sumArea = 0;
  double sumAreaCell = 0;
  double lastCell = 0;
  int counted = 0;
  for (int s : ReliabilityScope(*this, kFromReliability)) {
    CAPInfo& bs = baseStations[size_t(s)];
    // A probability outside [0, 1] gives one error per station in scope.
    if (p < 0 || p > 1) {
      ui.ShowMessage("Probability has to be in [0, 1]!", "Invalid Probability", MsgIcon::Error);
      continue;
    }
    if (!HasEnoughPoints(*this, bs, kFromReliability)) continue;
    if (!HasReliabilityModel(bs)) continue;
    const double radius = RadiusForReliability(bs, threshold, p);
    const double cell = CellReliability(bs, threshold, radius);
    if (!std::isfinite(radius) || !(radius > 0) || !std::isfinite(cell)) continue;
    bs.cellRadius = float(radius);
    sumRadius += radius;
    // Cell reliability is weighted by radius squared. Radii 1000 and 2000 with cells 0.9 and 0.8
    // give (0.9e6 + 3.2e6) / 5e6 = 0.82.
    sumArea += radius * radius;
    sumAreaCell += radius * radius * cell;
    lastCell = cell;
    ++counted;
  }
  if (counted == 0) {
    boxes.radius = "N/A";
    boxes.cell = "N/A";
  } else if (counted == 1) {
    // One station: the box shows the radius back in display units, while the panel keeps it in
    // metres.
    boxes.radius = FormatNumber("%1.4f", sumRadius / metresPerUnit);
    boxes.cell = FormatNumber("%1.4f", lastCell);
    panel.reliabilityRadius = float(sumRadius);
    panel.cellReliability = float(lastCell);
  } else {
    const double cell = sumAreaCell / sumArea;
    // Several stations have no single radius, so the box reads N/A and the panel's stored radius
    // is left alone.
    boxes.radius = "N/A";
    boxes.cell = FormatNumber("%1.4f", cell);
    panel.cellReliability = float(cell);
  }
  FinishReliability(*this);
}
