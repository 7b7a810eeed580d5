// "Save Table As...": the measurement table as a delimited text file.
#pragma once

#include <string>

#include "export/MeasurementTable.h"

class CTesselDoc;

// The proposed name: the document title up to its first '.', then ".txt".
std::string ProposedTableFileName(const std::string& documentTitle);
// Asks for the file (after the options were chosen) and writes the table; false when
// cancelled or the file could not be written (the user has been told).
bool SaveTableAs(CTesselDoc& doc, const CTableSaveOptions& options, const std::string& documentTitle);
// Writes the table to a path the caller chose; false (with the message) when it cannot.
bool WriteTableFile(CTesselDoc& doc, const CTableSaveOptions& options, const std::string& path);
