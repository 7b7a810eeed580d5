// The five projection file formats (CPF, DPF, GPF, BPF, LPF): a map image paired with
// the transformation between its pixels and the ground.
//
// The readers parse a whole file into a CProjectionRead and never touch the project:
// the document decodes the image first and only then adopts the read
// (ApplyProjectionRead), so a damaged file leaves the current map as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/BinaryFile.h"
#include "model/Feedback.h"
#include "model/ProjectData.h"

struct CProjectionRead {
  int32_t projectionType = 0;  // kProjCpf, kProjDpf, kProjBpf, kProjLpf or kProjGpf
  bool hasTypeCode = false;    // CPF files carry none
  uint8_t typeCode = 0;
  uint8_t unitCode = 0;  // BPF floor plans: 0 feet, anything else metres
  std::array<double, 16> matrix{};
  std::vector<uint8_t> imageBytes;  // a complete picture file (BMP for the compressed formats)
  int32_t widthPx = 0;              // from the BMP header, or the CPF header
  int32_t heightPx = 0;
  bool floorPlan = false;   // a scaled floor plan rather than a geo-coded map
  double unitFactor = 1.0;  // metres per matrix unit of a floor plan
  int32_t latLonAxes = 0;
};

// Each reader rewinds the open file, reads it whole and returns true on success. The
// magic must have been checked by the caller. Messages (unsupported type code, a
// truncated or damaged file) go to the feedback with the title "Invalid File".
bool ReadCpfFile(CBinaryFile& file, CProjectionRead& out, IFeedback& feedback);
bool ReadDpfFile(CBinaryFile& file, CProjectionRead& out, IFeedback& feedback);
bool ReadGpfFile(CBinaryFile& file, CProjectionRead& out, IFeedback& feedback);
bool ReadBpfFile(CBinaryFile& file, CProjectionRead& out, IFeedback& feedback);
bool ReadLpfFile(CBinaryFile& file, CProjectionRead& out, IFeedback& feedback);
// The reader for a projection type (kProjCpf ... kProjGpf); false for any other type.
bool ReadProjectionFile(int32_t projectionType, CBinaryFile& file, CProjectionRead& out, IFeedback& feedback);

// The type a path names: the first of ".CPF", ".DPF", ".BPF", ".LPF" found anywhere in the
// upper-cased path, else GPF.
// Whether the name ends in one of the projection files' extensions (any case).
bool IsProjectionFileName(const std::string& path);
int32_t ProjectionTypeFromPath(const std::string& path);
// Compares the magic of the type (CPF at offset 0, the others at 4).
bool CheckProjectionMagic(int32_t projectionType, CBinaryFile& file);
// "File is not recognized as a ... file." for the type.
std::string NotRecognizedText(int32_t projectionType);
// The message of a truncated or damaged projection file.
std::string InvalidProjectionText(int32_t projectionType, const std::string& path);
// "CPF", "DPF", ... for messages.
const char* ProjectionTypeName(int32_t projectionType);

// Makes the read the project's map: image bytes, size, matrix, type code, axes, then the
// geo frame or the floor-plan frame and the world window. The picture is the caller's.
void ApplyProjectionRead(CTesselData& doc, CProjectionRead read, IFeedback& feedback);

// The local frame of a geo-coded map from mapTransform and the map size; a singular
// matrix shows a message and keeps the previous frame. Returns whether the frame was set.
bool SetGeoFrame(CTesselData& doc, IFeedback& feedback);
// The frame of a scaled floor plan; unitFactor converts the matrix units to metres.
void SetFloorPlanFrame(CTesselData& doc, double unitFactor);
