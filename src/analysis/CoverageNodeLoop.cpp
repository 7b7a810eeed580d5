// The node loop's setup from the project, its thread count and its output sizes.
#include "analysis/CoverageNodeLoop.h"

namespace coverageloop {

CGridSetup MakeSetup(const CTesselData& doc, CoverageSearch search, size_t minPoints) {
  CGridSetup setup;
  setup.planar = doc.planarPositions != 0;
  setup.search = search;
  setup.rows = doc.gridRows;
  setup.cols = doc.gridCols;
  setup.origin = doc.dataOrigin;
  setup.extent = doc.dataExtent;
  setup.powerRangeLow = doc.panel.powerRangeLow;
  for (size_t s = 0; s < doc.baseStations.size(); ++s) {
    const CAPInfo& bs = doc.baseStations[s];
    if (!bs.isSelected || bs.points.size() < minPoints) continue;
    CSampler sampler;
    sampler.station = int(s);
    const CNodeBox box = StationNodeBox(doc, bs);
    sampler.left = box.left;
    sampler.right = box.right;
    sampler.bottom = box.bottom;
    sampler.top = box.top;
    sampler.colour = bs.colour;
    sampler.slope = bs.pathLossSlopeDb;
    sampler.intercept = bs.pathLossInterceptDb;
    sampler.position = bs.position;
    sampler.csdModel = bs.isLocated && -100 < bs.pathLossSlopeDb && bs.pathLossSlopeDb < -10;
    sampler.points = &bs.points;
    sampler.levels.reserve(bs.points.size());
    sampler.counts.reserve(bs.points.size());
    for (const CData& p : bs.points) {
      sampler.levels.push_back(p.rssiDbm);
      sampler.counts.push_back(double(p.count));
    }
    setup.samplers.push_back(std::move(sampler));
  }
  if (search == CoverageSearch::Indexed)
    for (CSampler& s : setup.samplers) {
      // Planar points a grid of cells can bucket need no tree: along the rows the lists
      // of the cells answer, and the grid the rest but a row's very first node.
      s.index = CNearestIndex(*s.points, setup.planar, !setup.planar);
      s.grid = CNearestGrid(s.index);
      if (setup.planar && !s.grid.Bucketed()) {
        s.index = CNearestIndex(*s.points, true);
        s.grid = CNearestGrid(s.index);
      }
    }
  return setup;
}
int ThreadCount(const CCoverageOptions& options, const CGridSetup& setup, int rows) {
  int threads = options.threads;
  if (threads <= 0) {
    threads = int(std::thread::hardware_concurrency());
    // A small grid is not worth a thread.
    if ((long long)setup.rows * setup.cols * (long long)setup.samplers.size() < 20000) threads = 1;
  }
  return std::clamp(threads, 1, std::max(1, std::min(rows, 16)));
}
void SizeNodeValues(CGpsNodeValues& out, size_t total) {
  out.best.resize(total, kGpsUncovered);
  out.snr.resize(total, kGpsUncovered);
  out.overlap.resize(total, 0.01);
  out.bestColours.resize(total, kWhite);
  out.mixedColours.resize(total, kWhite);
  out.covered.resize(total, 0);
}

bool GridFits(const CGridSetup& setup) {
  return setup.rows >= 2 && setup.cols >= 2 && (long long)setup.rows * setup.cols <= kMaxGridNodes;
}

}  // namespace coverageloop
