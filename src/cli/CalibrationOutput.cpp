/*
 * Turns a calibration result into three forms: a JSON document, a residuals CSV with one row per
 * calibration point, and a plain-text table. Numbers that are not finite become JSON nulls or
 * empty CSV fields. The per-station fits and the joint fit share FitJson and the same text row.
 * Point and station coordinates are read from the document's stations through the indices stored
 * in the result.
 */
#include "cli/CalibrationOutput.h"

#include <cmath>

#include "model/NumberText.h"

using json = nlohmann::ordered_json;

namespace {

// JSON has no NaN or infinity, so such values are written as null.
json Number(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

json StatisticsJson(const CErrorStatistics& s) {
  return {{"count", s.count},
          {"meanErrorDb", Number(s.meanDb)},
          {"stdDevDb", Number(s.stdDevDb)},
          {"rmsDb", Number(s.rmsDb)},
          {"correlation", Number(s.correlation)}};
}

json FitJson(const CCalibrationFit& fit) {
  json constants = json::object();
  // Each model constant gets its default, tuned value, standard error and free flag. A fixed
  // constant's standard error is null.
  for (int j = 0; j < kModelConstantCount; ++j) {
    const size_t i = size_t(j);
    constants[ModelConstantName(j)] = {{"default", Number(fit.defaults[i])},
                                       {"tuned", Number(fit.tuned[i])},
                                       {"standardError", fit.free[i] ? Number(fit.standardErrors[i]) : json(nullptr)},
                                       {"free", fit.free[i]}};
  }
  // Each distance bin gives its range in km and the error statistics before and after tuning.
  json bins = json::array();
  for (const CDistanceBin& b : fit.bins)
    bins.push_back({{"fromKm", Number(b.fromKm)},
                    {"toKm", Number(b.toKm)},
                    {"before", StatisticsJson(b.before)},
                    {"after", StatisticsJson(b.after)}});
  return {{"frequencyMHz", Number(fit.frequencyMHz)},
          {"constants", constants},
          {"before", StatisticsJson(fit.before)},
          {"after", StatisticsJson(fit.after)},
          {"bins", bins}};
}

// Empty text for a value that is not finite leaves the CSV field blank.
std::string Text(double value) { return std::isfinite(value) ? ExactNumberText(value) : std::string(); }

std::string Fixed(const char* format, double value) { return FormatNumber(format, value); }

}  // namespace

json CalibrationJson(const CTesselData& doc, const CCalibrationResult& r) {
  json out;
  out["version"] = 1;
  out["model"] = PropagationModelName(r.model);
  out["modelTitle"] = PropagationModelTitle(r.model);
  out["formula"] = PropagationModelFormula(r.model);
  out["form"] = "L = K1 + K2 log10 d + K3 log10 Heff + K5 log10 Heff log10 d + K6 Hms (d in km, heights in m)";
  // States the sign used for every mean error and residual in this output.
  out["errorSign"] = "predicted level - measured level (measured loss - predicted loss)";
  out["filters"] = {{"mobileHeightM", Number(r.settings.mobileHeightM)},
                    {"minDistanceKm", Number(r.minDistanceKm)},
                    {"maxDistanceKm", Number(r.maxDistanceKm)},
                    {"floorDbm", Number(r.settings.floorDbm)},
                    {"floorMarginDb", Number(r.settings.floorMarginDb)},
                    {"binsPerDecade", r.settings.binsPerDecade},
                    {"minPointsPerBin", r.settings.minPointsPerBin}};
  json stations = json::array();
  for (const CStationCalibration& c : r.stations) {
    json s;
    s["index"] = c.station;
    s["name"] = c.name;
    s["frequencyMHz"] = Number(c.frequencyMHz);
    s["powerDbm"] = Number(c.powerDbm);
    s["gainDbi"] = Number(c.gainDb);
    s["eirpDbm"] = Number(c.eirpDbm);
    s["baseHeightM"] = Number(c.baseHeightM);
    s["heightAssumed"] = c.heightAssumed;
    // The position comes from the document's station, looked up by the stored index.
    s["position"] = {{"y", Number(doc.baseStations[size_t(c.station)].position.y)},
                     {"x", Number(doc.baseStations[size_t(c.station)].position.x)}};
    s["outsideModelRange"] = c.outsideRange;
    s["points"] = c.points;
    s["usedPoints"] = c.usedPoints;
    s["pointsOutsideModelDistances"] = c.outsideDistanceRange;
    // Without raw readings there is nothing to check: nulls.
    const bool checked = c.lee.windows > 0;
    s["lee"] = {{"windowMetres", Number(c.lee.windowMetres)},
                {"windows", c.lee.windows},
                {"medianSamples", checked ? Number(c.lee.medianSamples) : json(nullptr)},
                {"minSamples", checked ? Number(c.lee.minSamples) : json(nullptr)},
                {"shareBelow36", checked ? Number(c.lee.shareBelow) : json(nullptr)},
                {"met", checked ? json(c.lee.met) : json(nullptr)}};
    s["fit"] = FitJson(c.fit);
    stations.push_back(s);
  }
  out["stations"] = stations;
  out["allStations"] = FitJson(r.joint);
  out["notes"] = r.notes;
  return out;
}

std::string CalibrationResidualsCsv(const CTesselData& doc, const CCalibrationResult& r) {
  // The header has 15 columns. Each row writes 14 fields, each followed by a comma, then the drop
  // reason.
  std::string text =
      "station,point,y,x,distance_km,level_dbm,path_loss_db,default_loss_db,station_fit_loss_db,joint_fit_loss_db,"
      "residual_default_db,residual_station_db,residual_joint_db,used,dropped_by\n";
  for (const CCalibrationPoint& p : r.points) {
    const CData& point = doc.baseStations[size_t(p.station)].points[size_t(p.point)];
    const bool used = p.drop == CalibrationDrop::None;
    // Residuals are measured path loss minus model loss, matching errorSign. For example, a path
    // loss of 130 dB against a default model loss of 124 dB gives a residual_default_db of 6.
    for (const std::string& field :
         {std::to_string(p.station), std::to_string(p.point), Text(point.y), Text(point.x), Text(p.distanceKm),
          Text(p.levelDbm), Text(p.pathLossDb), Text(p.defaultLossDb), Text(p.stationLossDb), Text(p.jointLossDb),
          Text(p.pathLossDb - p.defaultLossDb), Text(p.pathLossDb - p.stationLossDb),
          Text(p.pathLossDb - p.jointLossDb), std::string(used ? "1" : "0")})
      text += field + ",";
    text += CalibrationDropName(p.drop);
    text += "\n";
  }
  return text;
}

std::string CalibrationText(const CCalibrationResult& r) {
  std::string text = std::string("Calibration of ") + PropagationModelTitle(r.model) + " (" +
                     PropagationModelName(r.model) + "), distances " + Fixed("%g", r.minDistanceKm) + "-" +
                     Fixed("%g", r.maxDistanceKm) + " km, mobile " + Fixed("%g", r.settings.mobileHeightM) + " m\n";
  text += PrintfText("%4s  %-20s %6s %6s  %7s %7s  %6s %6s  %6s %6s  %5s\n", "#", "Name", "Points", "Used", "K1",
                     "K2", "Mean0", "Std0", "Mean", "Std", "Lee");
  // One row per fit: K1 and K2 are tuned[0] and tuned[1]. Mean0 and Std0 are the error before
  // tuning, and Mean and Std are the error after it.
  auto line = [&](const std::string& index, const std::string& name, int points, int used, const CCalibrationFit& f,
                  const std::string& lee) {
    text += PrintfText("%4s  %-20.20s %6d %6d  %7s %7s  %6s %6s  %6s %6s  %5s\n", index.c_str(), name.c_str(), points,
                       used, FormatShownNumber("%.2f", f.tuned[0]).c_str(), FormatShownNumber("%.2f", f.tuned[1]).c_str(),
                       FormatShownNumber("%.2f", f.before.meanDb).c_str(),
                       FormatShownNumber("%.2f", f.before.stdDevDb).c_str(),
                       FormatShownNumber("%.2f", f.after.meanDb).c_str(),
                       FormatShownNumber("%.2f", f.after.stdDevDb).c_str(), lee.c_str());
  };
  int points = 0, used = 0;
  for (const CStationCalibration& c : r.stations) {
    // The Lee column shows "-" when there were no windows, and otherwise the median samples
    // rounded to a whole number.
    line(std::to_string(c.station), c.name, c.points, c.usedPoints, c.fit,
         c.lee.windows == 0 ? std::string("-") : Fixed("%.0f", c.lee.medianSamples));
    points += c.points;
    used += c.usedPoints;
  }
  // The "all" row adds up the station point counts and shows the joint fit.
  line("all", "(together)", points, used, r.joint, "");
  // Constants from index 2 on are listed only when the joint fit left them free, each with its
  // standard error.
  for (int j = 2; j < kModelConstantCount; ++j)
    if (r.joint.free[size_t(j)])
      text += std::string("  ") + ModelConstantName(j) + " " + Fixed("%.2f", r.joint.tuned[size_t(j)]) + " +- " +
              Fixed("%.2f", r.joint.standardErrors[size_t(j)]) + "\n";
  // Each note from the calibration is added on its own line.
  for (const std::string& note : r.notes) text += "Note: " + note + "\n";
  return text;
}
