// A station's fitted propagation model as an engineer reads it: the points against their
// distance from the position the model was fitted from, and along the route.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/ProjectData.h"

// Why a station has no model, as one line ("No propagation model: ..."); empty when it has one.
std::string NoModelReason(const CTesselData& doc, int station);

// The model's level at a distance in metres.
double ModelLevelDbm(double slopeDb, double interceptDb, double distanceMetres);

struct CStationModelView {
  bool hasModel = false;
  std::string reason;  // the NoModelReason line when there is no model
  double slope = 0;
  double intercept = 0;  // level at 1 m
  double sigma = 0;
  bool plausible = true;  // CSD data: only a plausible model takes part in the grid
  // Where the model was fitted from: the station's position, or (a searched GPS station
  // whose first candidate gave an implausible slope) the candidate the fit moved on to.
  CDataGeo modelPosition;
  // Per averaged point, in point order.
  std::vector<double> levelDbm;
  std::vector<double> distanceMetres;  // from modelPosition
  std::vector<bool> inFitSet;          // took part in the slope of the candidate search
  int fitSetCount = 0;
  std::vector<double> routeMetres;   // distance driven to the point along the points
  std::vector<double> routeSeconds;  // time since the first point; empty without usable times
};

// Everything is taken from the station's stored results; only the model position of a
// searched GPS station is worked out again (the run keeps it for the grid alone).
CStationModelView DescribeStationModel(const CTesselData& doc, int station);
