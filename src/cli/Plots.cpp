/*
 * Writes a path-loss plot and a route profile, as PNG files, for each station with a model. For
 * each station the model is described once, and both pictures are painted from that description
 * through PlotImage. A null picture is skipped without a file. The first failed write stops the
 * run; files already written stay on disk and in `written`.
 */
#include "cli/Plots.h"

#include <filesystem>

#include "export/PngFile.h"
#include "model/BinaryFile.h"
#include "render/StationPlots.h"

std::string PathLossPlotName(int index) { return "station-" + std::to_string(index) + "-pathloss.png"; }
std::string ProfilePlotName(int index) { return "station-" + std::to_string(index) + "-profile.png"; }

bool WriteStationPlots(const CTesselData& doc, const std::string& folder, std::vector<std::string>& written,
                       std::string& error) {
  // When the folder cannot be made, the reason comes from MakeFolders.
  if (!MakeFolders(folder, error)) return false;
  const QSize size(kPlotWidth, kPlotHeight);
  for (size_t s = 0; s < doc.baseStations.size(); ++s) {
    if (!StationHasModel(doc, s)) continue;
    // The index is the station's position in baseStations, the same number the summary writes as
    // "index". Stations without a model leave gaps in the file numbers.
    const int index = int(s);
    // One description for both pictures: a searched station's model position costs a search.
    const CStationModelView view = DescribeStationModel(doc, index);
    const QImage pictures[2] = {
        PlotImage(size, [&](QPainter& p, const QRectF& r) { return PaintPathLossPlot(p, r, doc, index, view); }),
        PlotImage(size, [&](QPainter& p, const QRectF& r) {
          return PaintRouteProfile(p, r, doc, index, view, ProfileAxis::Distance);
        })};
    const std::string names[2] = {PathLossPlotName(index), ProfilePlotName(index)};
    for (int i = 0; i < 2; ++i) {
      // A model whose fit gave no finite slope has nothing to draw.
      if (pictures[i].isNull()) continue;
      const std::string path = (std::filesystem::path(folder) / names[i]).string();
      std::string reason;
      if (!WritePngFile(pictures[i], path, reason)) {
        error = "The plot \"" + path + "\" was not written: " + reason;
        return false;
      }
      // A path is recorded only after its file was written.
      written.push_back(path);
    }
  }
  return true;
}
