// What all selected stations achieve together: the combined coverage runs.
#pragma once

#include <string>
#include <vector>

#include "model/Feedback.h"
#include "model/ProjectData.h"

// What the runs show on the control panel. The document forwards these to the real panel.
class ICoveragePanel {
 public:
  virtual ~ICoveragePanel() = default;
  // A matrix resolution control ('X' or 'Y'): value, range and unit caption.
  virtual void SetResolution(char axis, double value, double minimum, double maximum, const std::string& unit) = 0;
  // The power range control shows these values.
  virtual void SetPowerRange(int low, int high) = 0;
  // The panel switches to the signal-power display of the combined coverage.
  virtual void ShowSignalPower() = 0;
  // The transparency control shows this percentage.
  virtual void SetTransparency(int percent) = 0;
  // The coverage controls follow the document after a CSD run.
  virtual void UpdateCoverageControls() = 0;
  virtual void RebuildTree() = 0;
};

class CNullCoveragePanel : public ICoveragePanel {
 public:
  void SetResolution(char, double, double, double, const std::string&) override {}
  void SetPowerRange(int, int) override {}
  void ShowSignalPower() override {}
  void SetTransparency(int) override {}
  void UpdateCoverageControls() override {}
  void RebuildTree() override {}
};

// How the runs find each node's nearest points: through the k-d tree, or by the
// straightforward scan over every point (the reference; same numbers, far slower).
enum class CoverageSearch { Indexed, Scan };

struct CCoverageOptions {
  CoverageSearch search = CoverageSearch::Indexed;
  // Threads evaluating grid nodes; 0 = one per core. Results do not depend on it.
  int threads = 0;
};

// Width and height of the data box in display units (great-circle edge lengths when
// positions are geographic).
void DataBoxSize(const CTesselData& doc, double& width, double& height);
// gridRows and gridCols from the cell sizes gridCellB and gridCellA, kept within 50 ..
// 400 (the CSD variant leaves an empty axis at 0, and then both); shows the resolution
// controls.
void SizeCombinedGrid(CTesselData& doc, ICoveragePanel& panel, bool csdVariant);

// Whole tens around the SNR extremes for the SNR contour levels: top = trunc(max / 10)
// * 10, bottom = trunc(min / 10) * 10 - 10.
void SnrContourRange(double minSnr, double maxSnr, int& bottom, int& top);

// The runs. Each catches its own cancellation: it then hides the progress, clears
// hasResults and returns 1. 0 means results were produced; 1 also when no station
// was eligible.
int ComputeGpsCoverage(CTesselData& doc, IProgress& progress, IFeedback& feedback, ICoveragePanel& panel,
                       const CCoverageOptions& options = {});
int ComputeCsdCoverage(CTesselData& doc, IProgress& progress, IFeedback& feedback, ICoveragePanel& panel,
                       const CCoverageOptions& options = {});
// The CSD combined geometry for the current plot range; nothing unless hasResults.
void BuildCombinedLevels(CTesselData& doc);

// Node values of the GPS run before they reach the document, node (i, j) at i * cols + j.
struct CGpsNodeValues {
  std::vector<double> best;
  std::vector<double> snr;
  std::vector<double> overlap;
  std::vector<COLORREF> bestColours;
  std::vector<COLORREF> mixedColours;
  std::vector<uint8_t> covered;
};

// Evaluates rows [rowBegin, rowEnd) of the GPS combined grid (doc.gridRows x
// doc.gridCols over the data box) for the selected stations with more than 20 points.
// Used by the run; exposed for the benchmark and the tests. No cancellation.
void EvaluateGpsRows(const CTesselData& doc, const CCoverageOptions& options, int rowBegin, int rowEnd,
                     CGpsNodeValues& out);
