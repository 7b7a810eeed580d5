// The batch program's calibration outputs: the JSON of the results, the CSV of every
// averaged point's residual, and the text table printed with the report.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "analysis/Calibration.h"

nlohmann::ordered_json CalibrationJson(const CTesselData& doc, const CCalibrationResult& result);
// station,point,y,x,distance_km,level_dbm,path_loss_db,default_loss_db,station_fit_loss_db,
// joint_fit_loss_db,residual_default_db,residual_station_db,residual_joint_db,used,dropped_by
std::string CalibrationResidualsCsv(const CTesselData& doc, const CCalibrationResult& result);
std::string CalibrationText(const CCalibrationResult& result);
