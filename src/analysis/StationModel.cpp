#include "analysis/StationModel.h"

#include <cmath>
#include <cstdio>

#include "analysis/Distance.h"
#include "analysis/Fitting.h"

namespace {

constexpr size_t kModelPoints = 21;  // a model needs more than 20 averaged points
constexpr double kSamePositionMetres = 1e-20;  // as the fit takes a point on the position

bool SameFit(const CModelFit& fit, const CAPInfo& bs) {
  auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-7 * (1 + std::fabs(b)); };
  return close(fit.slope, bs.pathLossSlopeDb) && close(fit.intercept, bs.pathLossInterceptDb);
}

// Seconds of a time stamp from an arbitrary epoch; months taken as 31 days, which keeps
// the order and every difference within a month exact.
double StampSeconds(const CTimeData& t) {
  const double days = ((double(t.year) * 12 + t.month) * 31) + t.day;
  return ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

std::vector<double> RouteSeconds(const CTesselData& doc, size_t station, size_t count) {
  if (station >= doc.channels.size()) return {};
  const auto& times = doc.channels[station].pointTimes;
  if (times.size() != count || count < 2) return {};
  std::vector<double> seconds(count);
  const double start = StampSeconds(times[0]);
  for (size_t k = 0; k < count; ++k) {
    seconds[k] = StampSeconds(times[k]) - start;
    // Logs without GPS time leave the stamps empty or out of order: the route is then
    // told by distance.
    if (times[k] == CTimeData() || (k > 0 && seconds[k] < seconds[k - 1])) return {};
  }
  if (!(seconds.back() > 0)) return {};
  return seconds;
}

}  // namespace

std::string NoModelReason(const CTesselData& doc, int station) {
  const std::string head = "No propagation model: ";
  if (station < 0 || size_t(station) >= doc.baseStations.size()) return head + "no station is chosen.";
  if (StationHasModel(doc, size_t(station))) return {};
  if (!doc.resultsValid) return head + "the survey has not been processed yet (press \"Done\").";
  const CAPInfo& bs = doc.baseStations[size_t(station)];
  if (bs.points.size() < kModelPoints) {
    char text[160];
    std::snprintf(text, sizeof text, "%d averaged points; a model needs more than 20.", int(bs.points.size()));
    return head + text;
  }
  if (!bs.isLocated) return head + "the station has no position (type one in the clustering form and press \"Done\").";
  return head + "the points lie along a line, too narrow to fit a model to.";
}

double ModelLevelDbm(double slopeDb, double interceptDb, double distanceMetres) {
  return slopeDb * std::log10(distanceMetres) + interceptDb;
}

CStationModelView DescribeStationModel(const CTesselData& doc, int station) {
  CStationModelView view;
  view.reason = NoModelReason(doc, station);
  if (!view.reason.empty()) return view;
  const CAPInfo& bs = doc.baseStations[size_t(station)];
  if (!std::isfinite(bs.pathLossSlopeDb) || !std::isfinite(bs.pathLossInterceptDb)) {
    view.reason = "No propagation model: the fit gave no finite slope (the points do not spread in distance).";
    return view;
  }
  view.hasModel = true;
  view.slope = bs.pathLossSlopeDb;
  view.intercept = bs.pathLossInterceptDb;
  view.sigma = bs.shadowingSigmaDb;
  view.plausible = doc.dataKind == kDataGps || PlausibleCsdSlope(bs.pathLossSlopeDb);

  // The stored model came from the station's position unless the GPS fit moved on
  // through the candidates; then the search is run again (it has no side effects).
  view.modelPosition = bs.position;
  if (doc.dataKind == kDataGps && !bs.isLocated && !SameFit(FitStationModel(doc, bs, bs.position), bs)) {
    const CCandidateSearch search = SearchCandidates(doc, bs);
    const CModelFit fit = FitLocatedModel(doc, bs, &search);
    if (SameFit(fit, bs)) view.modelPosition = fit.modelPosition;
  }

  const size_t n = bs.points.size();
  view.levelDbm.resize(n);
  view.distanceMetres.resize(n);
  view.routeMetres.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const CData& p = bs.points[k];
    const double d = PositionDistance(doc, view.modelPosition.y, view.modelPosition.x, p.y, p.x);
    view.levelDbm[k] = p.rssiDbm;
    view.distanceMetres[k] = d > 0 ? d : kSamePositionMetres;
    view.routeMetres[k] =
        k == 0 ? 0 : view.routeMetres[k - 1] + PositionDistance(doc, bs.points[k - 1].y, bs.points[k - 1].x, p.y, p.x);
  }
  view.inFitSet.assign(n, false);
  const std::vector<int> fitSet = SearchFitSet(bs.points);
  for (int k : fitSet) view.inFitSet[size_t(k)] = true;
  view.fitSetCount = int(fitSet.size());
  view.routeSeconds = RouteSeconds(doc, size_t(station), n);
  return view;
}
