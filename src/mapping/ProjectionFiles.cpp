/*
 * Reads the five projection formats into a CProjectionRead and makes one of them the project's
 * map. CPF files have a fixed 144-byte header followed by the raw picture. The other four formats
 * share ReadCompressed, which differs per format only in the field offsets of its
 * CCompressedLayout and Huffman-decodes a BMP whose header gives the map size. Each failure shows
 * a message through the feedback and returns false without writing the output. ApplyProjectionRead
 * then copies the read into the document and derives the local frame through SetGeoFrame or
 * SetFloorPlanFrame, both of which end in ResetWorldWindowToMap.
 */
#include "mapping/ProjectionFiles.h"

#include <cmath>
#include <cstring>

#include "mapping/Coordinates.h"
#include "mapping/GroundDistance.h"
#include "mapping/HuffmanTree.h"
#include "mapping/WorldWindow.h"
#include "model/ByteIo.h"

namespace {

constexpr const char* kInvalidTitle = "Invalid File";

// Field offsets of the formats whose image is Huffman-coded.
struct CCompressedLayout {
  int32_t projectionType;
  size_t unitAt;  // 0: no unit code
  size_t matrixAt;
  // These are the offsets of the compressed byte count, the decoded image size, the table of
  // CHuffmanTree::kLeaves little-endian weights and the start of the compressed data; dataAt is
  // also the header length that ReadHead is asked for.
  size_t compressedAt;
  size_t imageAt;
  size_t weightsAt;
  size_t dataAt;
  const char* unsupportedText;
};

constexpr size_t kTypeCodeAt = 12;

// DPF and GPF share one layout. LPF sits four bytes earlier from the byte count on, and BPF is one
// byte later everywhere because of its unit byte at 13.
constexpr CCompressedLayout kDpfLayout{kProjDpf, 0, 13, 145, 149, 153, 1177,
                                       "Unsupported DPF Filetype. May be for a different product."};
constexpr CCompressedLayout kGpfLayout{kProjGpf, 0, 13, 145, 149, 153, 1177,
                                       "Unsupported GPF Filetype. May be for a different product."};
constexpr CCompressedLayout kLpfLayout{kProjLpf, 0, 13, 141, 145, 149, 1173,
                                       "Unsupported BPF Filetype. May be for a different product."};
constexpr CCompressedLayout kBpfLayout{kProjBpf, 13, 14, 146, 150, 154, 1178,
                                       "Unsupported BPF Filetype. May be for a different product."};

// Where the BMP file header and info header keep the image size.
constexpr size_t kBmpWidthAt = 18;
constexpr size_t kBmpHeightAt = 22;
constexpr size_t kBmpMinimum = 26;

// Shows the invalid-file message and returns false, so each failure path can return its result
// directly.
bool Invalid(CBinaryFile& file, int32_t type, IFeedback& feedback) {
  feedback.ShowMessage(InvalidProjectionText(type, file.Path()), kInvalidTitle, MsgIcon::Error);
  return false;
}

void ReadMatrix(const uint8_t* p, std::array<double, 16>& m) {
  for (size_t i = 0; i < 16; ++i) m[i] = le::F64(p + 8 * i);
}

// Reads bytes [0, want) of the file; returns how many it got.
size_t ReadHead(CBinaryFile& file, std::vector<uint8_t>& head, size_t want) {
  // The buffer is zero-filled first, so bytes past a short read are zeros; the returned count
  // tells the caller how much of it is real.
  head.assign(want, 0);
  if (!file.Seek(0)) return 0;
  return file.Read(head.data(), want);
}

bool ReadCompressed(CBinaryFile& file, const CCompressedLayout& layout, CProjectionRead& out,
                    IFeedback& feedback) {
  const int32_t type = layout.projectionType;
  std::vector<uint8_t> head;
  const size_t got = ReadHead(file, head, layout.dataAt);
  // The type code is byte 12, so at least 13 bytes must arrive before it can be judged.
  if (got <= kTypeCodeAt) return Invalid(file, type, feedback);
  const uint8_t typeCode = head[kTypeCodeAt];
  // Only codes 0 and 1 are known. This check runs before the full header length is checked, so a
  // short file with another code gets the unsupported message instead.
  if (typeCode != 0 && typeCode != 1) {
    feedback.ShowMessage(layout.unsupportedText, kInvalidTitle, MsgIcon::Error);
    return false;
  }
  if (got < layout.dataAt) return Invalid(file, type, feedback);

  CProjectionRead read;
  read.projectionType = type;
  read.hasTypeCode = true;
  read.typeCode = typeCode;
  read.unitCode = layout.unitAt ? head[layout.unitAt] : 0;
  ReadMatrix(head.data() + layout.matrixAt, read.matrix);
  const int32_t compressedCount = le::I32(head.data() + layout.compressedAt);
  const int32_t imageCount = le::I32(head.data() + layout.imageAt);
  std::array<uint32_t, CHuffmanTree::kLeaves> weights{};
  for (size_t i = 0; i < weights.size(); ++i) weights[i] = le::U32(head.data() + layout.weightsAt + 4 * i);

  // Every code is at least one bit long, so N can never exceed 8 C: a larger N is a
  // damaged header and must not make us allocate for it.
  const uint64_t available = file.Length() > layout.dataAt ? file.Length() - layout.dataAt : 0;
  // For example, 100 compressed bytes decode to at most 800 image bytes. An image below 26 bytes
  // could not hold the BMP width and height fields at 18 and 22. A compressed count above what
  // follows the header cannot be read.
  if (compressedCount < 0 || imageCount < int32_t(kBmpMinimum) || uint64_t(compressedCount) > available ||
      uint64_t(imageCount) > 8 * uint64_t(compressedCount))
    return Invalid(file, type, feedback);

  std::vector<uint8_t> compressed(static_cast<size_t>(compressedCount));
  if (!file.Seek(layout.dataAt) || !file.ReadExact(compressed.data(), compressed.size()))
    return Invalid(file, type, feedback);

  CHuffmanTree tree;
  tree.Build(weights);
  read.imageBytes.resize(size_t(imageCount));
  // Decode must yield exactly imageCount bytes; a stream that ends early is treated as a damaged
  // file.
  if (tree.Decode(compressed.data(), compressed.size(), imageCount, read.imageBytes.data()) != imageCount)
    return Invalid(file, type, feedback);

  const int32_t width = le::I32(read.imageBytes.data() + kBmpWidthAt);
  const int32_t height = le::I32(read.imageBytes.data() + kBmpHeightAt);
  // A negative height is a top-down BMP of |height| rows.
  if (width <= 0 || height == 0 || height == INT32_MIN) return Invalid(file, type, feedback);
  read.widthPx = width;
  read.heightPx = height < 0 ? -height : height;

  // GPF and geo-coded BPF/LPF maps show degrees on their axes; DPF maps do not.
  if (type == kProjDpf) {
    read.latLonAxes = 0;
  } else if (type == kProjGpf) {
    read.latLonAxes = 1;
  } else {
    // For BPF and LPF, type code 1 marks a scaled floor plan without degree axes. A BPF floor
    // plan's unit byte 0 means feet (0.3048 metres each), and any other value means metres.
    read.floorPlan = typeCode == 1;
    read.latLonAxes = read.floorPlan ? 0 : 1;
    if (type == kProjBpf && read.floorPlan) read.unitFactor = read.unitCode == 0 ? 0.3048 : 1.0;
  }
  // out is written only here, so every failure path leaves it as it was.
  out = std::move(read);
  return true;
}

}  // namespace

const char* ProjectionTypeName(int32_t projectionType) {
  switch (projectionType) {
    case kProjCpf: return "CPF";
    case kProjDpf: return "DPF";
    case kProjBpf: return "BPF";
    case kProjLpf: return "LPF";
    default: return "GPF";
  }
}

std::string NotRecognizedText(int32_t projectionType) {
  return std::string("File is not recognized as a ") + ProjectionTypeName(projectionType) + " file.";
}

std::string InvalidProjectionText(int32_t projectionType, const std::string& path) {
  return std::string("File is not a valid ") + ProjectionTypeName(projectionType) + " file: \"" + path + "\".";
}

bool IsProjectionFileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  // Without a dot after the last separator there is no extension, so a dot in a directory name
  // does not count.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  // Lower-cases ASCII letters only; an empty extension (a name ending in a dot) matches nothing.
  for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return ext == "cpf" || ext == "dpf" || ext == "gpf" || ext == "bpf" || ext == "lpf";
}

int32_t ProjectionTypeFromPath(const std::string& path) {
  std::string upper = path;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  // Substrings are found anywhere in the path and tested in this order, so "map.cpf.bak.gpf" gives
  // CPF; GPF is also the result when nothing matches.
  if (upper.find(".CPF") != std::string::npos) return kProjCpf;
  if (upper.find(".DPF") != std::string::npos) return kProjDpf;
  if (upper.find(".BPF") != std::string::npos) return kProjBpf;
  if (upper.find(".LPF") != std::string::npos) return kProjLpf;
  return kProjGpf;
}

bool CheckProjectionMagic(int32_t projectionType, CBinaryFile& file) {
  static constexpr uint8_t kCpf[4] = {0x20, 0x46, 0x50, 0x43};
  static constexpr uint8_t kDpf[4] = {0x20, 0x46, 0x50, 0x44};
  static constexpr uint8_t kGpf[4] = {0x20, 0x46, 0x50, 0x47};
  static constexpr uint8_t kBpf[4] = {0x42, 0x50, 0x46, 0x20};
  static constexpr uint8_t kLpf[4] = {0x4C, 0x50, 0x46, 0x20};
  // Types outside the five are checked against the GPF magic at offset 4.
  const uint8_t* expected = kGpf;
  uint64_t at = 4;
  switch (projectionType) {
    case kProjCpf: expected = kCpf; at = 0; break;
    case kProjDpf: expected = kDpf; break;
    case kProjBpf: expected = kBpf; break;
    case kProjLpf: expected = kLpf; break;
    default: break;
  }
  uint8_t magic[4] = {};
  // A file shorter than the offset plus four bytes fails the seek or the read and counts as no
  // match.
  if (!file.Seek(at) || !file.ReadExact(magic, 4)) return false;
  return std::memcmp(magic, expected, 4) == 0;
}

bool ReadCpfFile(CBinaryFile& file, CProjectionRead& out, IFeedback& feedback) {
  constexpr size_t kHeader = 144;
  std::vector<uint8_t> head;
  // Width at 4, height at 8, the matrix from 12 to 140 and the image byte count at 140 make up the
  // 144-byte header.
  if (ReadHead(file, head, kHeader) < kHeader) return Invalid(file, kProjCpf, feedback);
  CProjectionRead read;
  read.projectionType = kProjCpf;
  read.widthPx = le::I32(head.data() + 4);
  read.heightPx = le::I32(head.data() + 8);
  ReadMatrix(head.data() + 12, read.matrix);
  const int32_t imageCount = le::I32(head.data() + 140);
  const uint64_t available = file.Length() > kHeader ? file.Length() - kHeader : 0;
  // The image is read from where the header read stopped. Its count must be positive and fit in
  // what follows the header.
  if (imageCount <= 0 || uint64_t(imageCount) > available) return Invalid(file, kProjCpf, feedback);
  read.imageBytes.resize(size_t(imageCount));
  if (!file.ReadExact(read.imageBytes.data(), read.imageBytes.size())) return Invalid(file, kProjCpf, feedback);
  read.latLonAxes = 0;
  out = std::move(read);
  return true;
}

bool ReadDpfFile(CBinaryFile& file, CProjectionRead& out, IFeedback& feedback) {
  return ReadCompressed(file, kDpfLayout, out, feedback);
}
bool ReadGpfFile(CBinaryFile& file, CProjectionRead& out, IFeedback& feedback) {
  return ReadCompressed(file, kGpfLayout, out, feedback);
}
bool ReadBpfFile(CBinaryFile& file, CProjectionRead& out, IFeedback& feedback) {
  return ReadCompressed(file, kBpfLayout, out, feedback);
}
bool ReadLpfFile(CBinaryFile& file, CProjectionRead& out, IFeedback& feedback) {
  return ReadCompressed(file, kLpfLayout, out, feedback);
}

// A type outside the five returns false without showing any message.
bool ReadProjectionFile(int32_t projectionType, CBinaryFile& file, CProjectionRead& out, IFeedback& feedback) {
  switch (projectionType) {
    case kProjCpf: return ReadCpfFile(file, out, feedback);
    case kProjDpf: return ReadDpfFile(file, out, feedback);
    case kProjGpf: return ReadGpfFile(file, out, feedback);
    case kProjBpf: return ReadBpfFile(file, out, feedback);
    case kProjLpf: return ReadLpfFile(file, out, feedback);
    default: return false;
  }
}

bool SetGeoFrame(CTesselData& doc, IFeedback& feedback) {
  const auto& m = doc.mapTransform;
  const double W = doc.mapWidthPx;
  const double H = doc.mapHeightPx;
  // The matrix maps latitude and longitude to pixels through its upper-left 2x2 block and the
  // offsets m[3] and m[7]. Inverting that block gives the ground position of any pixel corner.
  const double det = m[0] * m[5] - m[4] * m[1];
  auto singular = [&] {
    feedback.ShowMessage("The measured points can not be used for projection. Please do the projection again.",
                         kInvalidTitle, MsgIcon::Error);
    return false;
  };
  // The negated comparison also rejects a NaN determinant.
  if (!(std::fabs(det) > 0) || !std::isfinite(det)) return singular();
  const double a = m[5] / det;
  const double b = -m[1] / det;
  const double c = -m[4] / det;
  const double d = m[0] / det;
  auto lat = [&](double x, double y) { return a * (x - m[3]) + b * (y - m[7]); };
  auto lon = [&](double x, double y) { return c * (x - m[3]) + d * (y - m[7]); };
  // Width is the ground distance along the top edge from pixel (0, 0) to (W, 0), and height is the
  // distance down the left edge to (0, H). For example, 1500 m across 1000 pixels gives 1.5 metres
  // per pixel.
  const double width = GroundDistance(lat(0, 0), lon(0, 0), lat(W, 0), lon(W, 0));
  const double height = GroundDistance(lat(0, 0), lon(0, 0), lat(0, H), lon(0, H));
  // A matrix with infinite or vanishing terms gives no usable frame either.
  if (!(W > 0 && H > 0 && width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height)))
    return singular();
  doc.metresPerPixelX = width / W;
  doc.metresPerPixelY = height / H;
  // The frame's origin is the map's top-left corner. CDataGeo takes y before x, so the extent is
  // (height, width).
  doc.mapOrigin = CDataGeo(0, 0);
  doc.mapExtent = CDataGeo(height, width);
  ResetWorldWindowToMap(doc);
  return true;
}

void SetFloorPlanFrame(CTesselData& doc, double unitFactor) {
  // m[0] and m[5] times the unit factor give metres per pixel. For example, 2 with factor 0.3048
  // gives 0.6096, so 1000 pixels span 609.6 m.
  doc.metresPerPixelX = doc.mapTransform[0] * unitFactor;
  doc.metresPerPixelY = doc.mapTransform[5] * unitFactor;
  doc.mapOrigin = CDataGeo(0, 0);
  doc.mapExtent = CDataGeo(doc.mapHeightPx * doc.metresPerPixelY, doc.mapWidthPx * doc.metresPerPixelX);
  ResetWorldWindowToMap(doc);
}

void ApplyProjectionRead(CTesselData& doc, CProjectionRead read, IFeedback& feedback) {
  if (read.hasTypeCode) doc.projectionTypeCode = read.typeCode;
  doc.mapTransform = read.matrix;
  doc.mapWidthPx = read.widthPx;
  doc.mapHeightPx = read.heightPx;
  // The count is taken before the bytes are moved out of the read.
  doc.mapImageByteCount = int32_t(read.imageBytes.size());
  doc.mapImageBytes = std::move(read.imageBytes);
  doc.mapLoaded = 1;
  doc.latLonAxes = read.latLonAxes;
  doc.projectionType = read.projectionType;
  // A singular geo matrix shows its message and keeps the previous frame and window, while the
  // image, size and matrix have already been replaced.
  if (!read.floorPlan) {
    SetGeoFrame(doc, feedback);
    return;
  }
  // A BPF floor plan switches the displayed unit to the unit of its matrix.
  if (read.projectionType == kProjBpf) SetMetresPerUnit(doc, read.unitFactor);
  SetFloorPlanFrame(doc, read.unitFactor);
}
