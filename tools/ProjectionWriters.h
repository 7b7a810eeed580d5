// Writers of the five projection file formats (CPF, DPF, GPF, BPF, LPF) for tests,
// benchmarks and the sample survey.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/HuffmanEncoder.h"

using ProjectionMatrix = std::array<double, 16>;

// Projection types as the project records them (2 CPF, 3 DPF, 4 BPF, 5 LPF, 6 GPF).
struct CProjectionFixture {
  int32_t projectionType = 3;
  uint8_t typeCode = 0;  // DPF, GPF, BPF, LPF
  uint8_t unitCode = 1;  // BPF floor plans: 0 feet, other metres
  ProjectionMatrix matrix{};
  std::vector<uint8_t> image;  // a complete BMP file (any picture file for CPF)
  int32_t cpfWidth = 0;        // CPF header size
  int32_t cpfHeight = 0;
  std::optional<HuffmanWeights> weights;  // default: the byte counts of the image
};

std::vector<uint8_t> MakeProjectionFile(const CProjectionFixture& fixture);

std::vector<uint8_t> MakeDpfBytes(uint8_t typeCode, const ProjectionMatrix& matrix, const std::vector<uint8_t>& bmp);
std::vector<uint8_t> MakeGpfBytes(uint8_t typeCode, const ProjectionMatrix& matrix, const std::vector<uint8_t>& bmp);
std::vector<uint8_t> MakeLpfBytes(uint8_t typeCode, const ProjectionMatrix& matrix, const std::vector<uint8_t>& bmp);
std::vector<uint8_t> MakeBpfBytes(uint8_t typeCode, uint8_t unitCode, const ProjectionMatrix& matrix,
                                  const std::vector<uint8_t>& bmp);
std::vector<uint8_t> MakeCpfBytes(int32_t width, int32_t height, const ProjectionMatrix& matrix,
                                  const std::vector<uint8_t>& image);

// Writes bytes to a file (replacing it); false when it cannot be written.
bool WriteBytesFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteProjectionFile(const std::string& path, const CProjectionFixture& fixture);

// Matrices. A geo-coded matrix maps (latitude, longitude) to pixels; these build it
// from the inverse, pixel to ground: lat = lat0 + dLatDx x + dLatDy y, lon likewise.
ProjectionMatrix GeoMatrixFromPixelAffine(double lat0, double lon0, double dLatDx, double dLatDy, double dLonDx,
                                          double dLonDy);
// A north-up map whose top-left pixel corner is at (topLat, leftLon).
ProjectionMatrix NorthUpGeoMatrix(double topLat, double leftLon, double latPerPixel, double lonPerPixel);
// A scaled floor plan: the ground size of one pixel in the file's unit.
ProjectionMatrix FloorPlanMatrix(double unitsPerPixelX, double unitsPerPixelY);
