// The two post-processing runs: averaging, locating, fitting and the station grids.
#pragma once

#include <string>
#include <vector>

#include "model/Feedback.h"
#include "model/ProjectData.h"

// What a run asks the control panel to show once it is done.
struct CResolutionSetting {
  char axis = 'X';  // 'X' the x control (id 189), 'Y' the y control (id 168)
  double value = 0;
  double minimum = 0;
  double maximum = 0;
  std::string unit;  // caption or unit text, display units
};

struct CRunPanelSettings {
  std::vector<CResolutionSetting> resolutions;
  bool setPowerRange = false;
  int powerLow = 0;
  int powerHigh = 0;
  int transparencyPercent = -1;  // -1: leave the transparency control alone
};

// The transparency control's position for overlayAlpha 192.
constexpr int kProcessedOverlayAlpha = 192;
constexpr int kProcessedTransparency = 75;

// Width and height of the data box (dataOrigin/dataExtent) in metres: great-circle
// lengths of its bottom and left edges when positions are geographic.
void DataBoxMetres(const CTesselData& doc, double& width, double& height);

// The resolution settings the GPS run (and a tree click) give the two matrix controls:
// range W/400 .. W/50 and value W/50 per axis, in display units.
std::vector<CResolutionSetting> GpsResolutionSettings(const CTesselData& doc, double widthMetres,
                                                      double heightMetres);

// Data kind 1. Runs behind `progress` (position, texts, hidden at the end).
CRunPanelSettings ProcessGpsStations(CTesselData& doc, IProgress& progress);
// Data kinds 2 and 3.
CRunPanelSettings ProcessMapStations(CTesselData& doc, IProgress& progress);

// Drops a station's model, grid and geometry (a run replaces them all).
void ClearStationResults(CTesselData& doc, int station);
// True when the coverage grid step left a grid of gridRows x gridCols values.
bool StationGridBuilt(const CTesselData& doc, int station);
