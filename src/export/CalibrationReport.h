// The model calibration as one HTML page: the model and its filters, the tuned constants
// with their standard errors, the error statistics before and after, per station, for
// the stations together and per distance bin, the Lee check, and the measured-against-
// predicted and residual plots. The plots are embedded, so the page is one file.
#pragma once

#include <string>

#include "analysis/Calibration.h"

std::string CalibrationReportHtml(const CTesselData& doc, const CCalibrationResult& result);
// False with a reason when the page could not be written; a file already there is then
// left as it was.
bool WriteCalibrationReport(const CTesselData& doc, const CCalibrationResult& result, const std::string& path,
                            std::string& error);
