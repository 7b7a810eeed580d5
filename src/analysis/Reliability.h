// Location reliability of a station's log-distance model, and the numerical error
// functions it rests on.
#pragma once

#include "model/ProjectData.h"

// A reliability needs at least this many averaged points and a slope below -10.
constexpr int kReliabilityMinPoints = 80;
constexpr double kReliabilityMaxSlope = -10;

// 1 - erf(x), by a 5000-sample sum over [0, |x|]; exactly 0 or 2 from |x| = 2.5 on.
double ErfComplement(double x);
// erf^-1(y) by a sampled search over [0, 5]; 0 when y cannot be placed (|y| >= 1).
double InverseErf(double y);

// Every averaged point's reliability for the level range reliabilityVariationDb.
void ComputePointReliability(CTesselData& doc, int station);
// Every averaged point's dB margin k * 5.57 / sqrt(count) (stored in reliability).
void ComputePointVariation(CTesselData& doc, int station, double k);

// Probability that the level exceeds threshold T at distance R metres (cell edge).
double BoundaryReliability(const CAPInfo& station, double threshold, double radius);
// The same averaged over the disc of radius R.
double CellReliability(const CAPInfo& station, double threshold, double radius);
// The radius in metres at which the boundary reliability is p.
double RadiusForReliability(const CAPInfo& station, double threshold, double p);
// The station passes the gates of the reliability analysis (points and slope) and
// has a shadowing deviation to work with.
bool HasReliabilityModel(const CAPInfo& station);
