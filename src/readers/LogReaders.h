// Readers of the survey logs. Each reads one open file into the project's records.
#pragma once

#include <cstdint>
#include <string>

#include "model/BinaryFile.h"
#include "model/Feedback.h"
#include "model/ProjectData.h"

// CSD logs: appends to csdLocations and readingsPerFile, sets fileTimeText.
bool ReadCsdFile(CTesselData& doc, CBinaryFile& file, IFeedback& feedback);
// KLF and BOA logs: appends to gpsPoints and readingsPerFile; sets fileTimeText,
// cfCardFalseSize and cfCardRealSize.
bool ReadKlfFile(CTesselData& doc, CBinaryFile& file, IFeedback& feedback);
// TLF logs: appends to gpsPoints and readingsPerFile; sets fileTimeText and cfCardRealSize.
bool ReadTlfFile(CTesselData& doc, CBinaryFile& file, IFeedback& feedback);

// The C library's local-time text of a CSD creation time ("Wed Jun 30 21:49:08 1993\n");
// empty when the time has no calendar date.
std::string CsdTimeText(int64_t createdTime);
// Whether a CSD log's first location carries a GPS position: a floor-plan walk does not.
// A file that cannot be read that far answers true, so the load decides and says why.
bool CsdLogIsGpsPositioned(const std::string& path);
