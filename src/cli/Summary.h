// Machine-readable results of a batch run: the summary JSON and the coverage grid as CSV.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/StationModel.h"
#include "document/TesselDoc.h"

// One reliability question and the boxes as the panel left them.
struct CReliabilityQuery {
  bool fromRadius = true;  // "->" (reliability from a radius), else "<-" (radius for a reliability)
  int station = -1;        // -1: every selected station (group analysis)
  std::string threshold;   // the texts typed into the boxes
  std::string radius;
  std::string reliability;
  CReliabilityBoxes boxes;  // after the command
  std::optional<double> radiusMetres;  // the station's cell radius the command stored
};

// The smallest and largest value of the station's coverage grid; none without a grid.
std::optional<std::pair<double, double>> StationGridRange(const CTesselData& doc, size_t station);

// "#rrggbb" of a colour whose red is in the lowest byte.
std::string ColourText(uint32_t colour);
const char* DataFileTypeName(int32_t fileType);
const char* MapProjectionName(const CTesselData& doc);

// The summary of the project. records: per data file, the number of records its read
// produced (none when unknown, as after opening a workspace).
nlohmann::ordered_json BuildSummary(const CTesselDoc& doc, const std::vector<std::optional<int>>& records,
                            const std::vector<CReliabilityQuery>& queries, const std::vector<CMessage>& messages);

// One line per combined-grid node after a header: "i,j,x,y,level_dbm,snr_db,overlap" for
// GPS projects, "i,j,x,y,level_dbm" for CSD; only the header without results.
std::string CoverageCsv(const CTesselData& doc);

// The shortest text that reads back to the same double.
std::string NumberText(double value);
