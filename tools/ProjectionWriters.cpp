/*
 * Builds projection files in memory. MakeProjectionFile chooses a layout by projection type. CPF
 * stores the image raw after its header; the other formats end with a Huffman-compressed image
 * whose weights are stored, so a reader can rebuild the tree. The Make*Bytes helpers wrap a
 * fixture builder, the write functions store the bytes on disk, and the matrix builders produce
 * the 16 doubles the headers carry.
 */
#include "tools/ProjectionWriters.h"

#include <fstream>

#include "model/ByteIo.h"

namespace {

void Matrix(CByteWriter& w, const ProjectionMatrix& m) {
  // Sixteen doubles in array order.
  for (double v : m) w.F64(v);
}

// C, N, the weights and the code, the tail every compressed format ends with.
void CompressedImage(CByteWriter& w, const CProjectionFixture& f) {
  // The stored weights must be the ones used for encoding, or decoding builds a different tree.
  // The tail holds the code length, the image length, 256 U32 weights (1024 bytes) and then the
  // code.
  const HuffmanWeights weights = f.weights ? *f.weights : CountHuffmanWeights(f.image);
  const std::vector<uint8_t> code = HuffmanEncode(f.image, weights);
  w.I32(int32_t(code.size()));
  w.I32(int32_t(f.image.size()));
  for (uint32_t weight : weights) w.U32(weight);
  w.Bytes(code);
}

// Exactly four bytes, with no terminator.
void Magic(CByteWriter& w, const char* bytes) { w.Bytes(bytes, 4); }

}  // namespace

std::vector<uint8_t> MakeProjectionFile(const CProjectionFixture& f) {
  CByteWriter w;
  switch (f.projectionType) {
    case 2:  // CPF
      Magic(w, " FPC");
      w.I32(f.cpfWidth);
      w.I32(f.cpfHeight);
      Matrix(w, f.matrix);
      w.I32(int32_t(f.image.size()));
      w.Bytes(f.image);
      break;
    case 3:  // DPF
    case 6:  // GPF
      // DPF and GPF share one layout and differ only in the magic. BPF adds a unit byte after the
      // type code. LPF has no four zero bytes before the tail.
      w.Zeros(4);
      Magic(w, f.projectionType == 3 ? " FPD" : " FPG");
      w.Zeros(4);
      w.U8(f.typeCode);
      Matrix(w, f.matrix);
      w.Zeros(4);
      CompressedImage(w, f);
      break;
    case 4:  // BPF
      w.Zeros(4);
      Magic(w, "BPF ");
      w.Zeros(4);
      w.U8(f.typeCode);
      w.U8(f.unitCode);
      Matrix(w, f.matrix);
      w.Zeros(4);
      CompressedImage(w, f);
      break;
    case 5:  // LPF
      w.Zeros(4);
      Magic(w, "LPF ");
      w.Zeros(4);
      w.U8(f.typeCode);
      Matrix(w, f.matrix);
      CompressedImage(w, f);
      break;
    // An unknown type yields an empty vector.
    default: break;
  }
  return w.bytes;
}

namespace {

CProjectionFixture Fixture(int32_t type, uint8_t typeCode, const ProjectionMatrix& matrix,
                           const std::vector<uint8_t>& image) {
  CProjectionFixture f;
  f.projectionType = type;
  f.typeCode = typeCode;
  f.matrix = matrix;
  f.image = image;
  return f;
}

}  // namespace

std::vector<uint8_t> MakeDpfBytes(uint8_t typeCode, const ProjectionMatrix& m, const std::vector<uint8_t>& bmp) {
  return MakeProjectionFile(Fixture(3, typeCode, m, bmp));
}
std::vector<uint8_t> MakeGpfBytes(uint8_t typeCode, const ProjectionMatrix& m, const std::vector<uint8_t>& bmp) {
  return MakeProjectionFile(Fixture(6, typeCode, m, bmp));
}
std::vector<uint8_t> MakeLpfBytes(uint8_t typeCode, const ProjectionMatrix& m, const std::vector<uint8_t>& bmp) {
  return MakeProjectionFile(Fixture(5, typeCode, m, bmp));
}
std::vector<uint8_t> MakeBpfBytes(uint8_t typeCode, uint8_t unitCode, const ProjectionMatrix& m,
                                  const std::vector<uint8_t>& bmp) {
  CProjectionFixture f = Fixture(4, typeCode, m, bmp);
  f.unitCode = unitCode;
  return MakeProjectionFile(f);
}
std::vector<uint8_t> MakeCpfBytes(int32_t width, int32_t height, const ProjectionMatrix& m,
                                  const std::vector<uint8_t>& image) {
  // CPF writes no type code, so 0 is never stored.
  CProjectionFixture f = Fixture(2, 0, m, image);
  f.cpfWidth = width;
  f.cpfHeight = height;
  return MakeProjectionFile(f);
}

bool WriteBytesFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Truncates any existing file. Returns false if the file cannot be opened or a write fails.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

bool WriteProjectionFile(const std::string& path, const CProjectionFixture& fixture) {
  return WriteBytesFile(path, MakeProjectionFile(fixture));
}

ProjectionMatrix GeoMatrixFromPixelAffine(double lat0, double lon0, double dLatDx, double dLatDy, double dLonDx,
                                          double dLonDy) {
  // Invert [lat, lon] = [lat0, lon0] + A [x, y].
  const double det = dLatDx * dLonDy - dLatDy * dLonDx;
  // The result maps (lat, lon) to pixels through the inverse of the 2 × 2 A: x = m0·lat + m1·lon +
  // m3, y = m4·lat + m5·lon + m7.
  ProjectionMatrix m{};
  m[0] = dLonDy / det;
  m[1] = -dLatDy / det;
  m[3] = -(m[0] * lat0 + m[1] * lon0);
  m[4] = -dLonDx / det;
  m[5] = dLatDx / det;
  m[7] = -(m[4] * lat0 + m[5] * lon0);
  m[10] = 1;
  m[15] = 1;
  return m;
}

ProjectionMatrix NorthUpGeoMatrix(double topLat, double leftLon, double latPerPixel, double lonPerPixel) {
  // With y running south, dLatDy = -latPerPixel. Topmost latitude 51.5, 0.001 per pixel and
  // latitude 51.49 give y = 10.
  return GeoMatrixFromPixelAffine(topLat, leftLon, 0, -latPerPixel, lonPerPixel, 0);
}

ProjectionMatrix FloorPlanMatrix(double unitsPerPixelX, double unitsPerPixelY) {
  // A diagonal scale with no offset.
  ProjectionMatrix m{};
  m[0] = unitsPerPixelX;
  m[5] = unitsPerPixelY;
  m[10] = 1;
  m[15] = 1;
  return m;
}
