// Placing the loaded readings: base stations, channels, walk path and map frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/Feedback.h"
#include "model/ProjectData.h"

// Each ends by splitting every station into its clusters. A CSD file without a loaded map
// shows "No Projection File" and places nothing of that file.
void PlaceGpsReadings(CTesselData& doc, IFeedback& feedback);
void PlaceCsdReadings(CTesselData& doc, IFeedback& feedback);
void PlaceMixedReadings(CTesselData& doc, IFeedback& feedback);

// One file's stretch of the walk path: readingsAll[begin, end) in `colour`; `file` is the
// file's index in dataFiles.
struct CPathGroup {
  size_t begin = 0;
  size_t end = 0;
  size_t file = 0;
  COLORREF colour = 0;
};
// The walk path cut by file. pathPointCounts holds running totals (readingsAll's size
// after each file the load read), so group g runs from the previous total to this one,
// clamped to the list, and belongs to the g-th file read; files not read add no group.
// Empty groups are left out.
std::vector<CPathGroup> WalkPathGroups(const CTesselData& doc);

// The station colour wheel: advances doc.colourSeed and returns its colour.
COLORREF NextStationColour(CTesselData& doc);
// Hue h (0-251, six sectors of 42 steps), saturation and value 0-255, integer arithmetic.
COLORREF HueColour(int h, int s, int v);

// GPS values of each readingsWork entry, in step with it; MergeRepeatedPositions folds
// them into the side lists of readingsAll (pointFixQuality, pathPointSpeeds,
// pathPointHeights; the "height" list carries POINTBLOCK.height, the second int32 of the
// block after reserved23).
struct CWorkSideLists {
  std::vector<int32_t> fixKinds;
  std::vector<int32_t> speeds;
  std::vector<int32_t> heights;
  void Clear() {
    fixKinds.clear();
    speeds.clear();
    heights.clear();
  }
};

// Folds readingsWork (positions in degrees) into readingsAll: entries within 0.001 m of
// the first of their group become one entry at that position. Empties readingsWork and
// the side lists.
void MergeRepeatedPositions(CTesselData& doc, CWorkSideLists& side);

// The box of the station's raw readings into coverageOrigin/coverageExtent.
void UpdateReadingBox(CAPInfo& station);
// The box of a list of readings into the station's coverageOrigin/coverageExtent; an
// empty list leaves them alone and returns false.
bool SetStationBox(CAPInfo& station, const std::vector<CData>& readings);

// Clustering of planar positions (metres): 500 m step, 1500 m join, 2000 m merge.
// An absorbed cluster's members follow those of the cluster that absorbed it.
std::vector<Cluster> ClusterPositions(const std::vector<double>& xs, const std::vector<double>& ys, int n);
// Splits every station whose readings form distant clusters (doc.clusters keeps the
// clusters of the last station looked at).
void SplitChannelsByCluster(CTesselData& doc);

// Moves the readings of `station` for which inside[k] is set into a new station inserted
// right after it (with copies of its channel and antenna records); the station keeps
// the others. Both reading boxes are recomputed.
void SplitStationReadings(CTesselData& doc, int station, const std::vector<bool>& inside, const std::string& newName,
                          COLORREF keptColour, COLORREF newColour);
