// `--plots DIR`: the path-loss plot and the route profile of every station with a model.
#pragma once

#include <string>
#include <vector>

#include "model/ProjectData.h"

// Pixel size of each picture.
constexpr int kPlotWidth = 1000;
constexpr int kPlotHeight = 650;

// Names of the two files of station `index` ("station-<index>-pathloss.png", "...-profile.png").
std::string PathLossPlotName(int index);
std::string ProfilePlotName(int index);

// Makes the folder when missing and writes both pictures of every station with a model
// into it, each through a temporary file renamed over the target. Needs a GUI application
// object (text is drawn). `written` receives the paths in order; false with the reason at
// the first file that could not be written.
bool WriteStationPlots(const CTesselData& doc, const std::string& folder, std::vector<std::string>& written,
                       std::string& error);
