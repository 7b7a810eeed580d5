/*
 * Decodes image bytes into one shared, read-only QImage and records its pixel size, then draws it
 * whole or in part onto a QPainter, converts it to and from a plain COLORREF raster, and encodes
 * it back to BMP in memory or on disk. Every loader and setter first calls ReleasePicture, so a
 * failed load leaves no picture and zero sizes rather than the previous one. SetImageThroughBmp
 * chains SetImage, EncodeBmp and LoadPictureBuffer, so the stored picture is exactly what BMP
 * decoding gives back.
 */
#include "picture/Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>

#include "model/BinaryFile.h"
#include "model/ByteIo.h"

namespace {

constexpr const char* kTitle = "CPicture Error";

void Report(IFeedback* feedback, const std::string& text) {
  if (feedback) feedback->ShowMessage(text, kTitle, MsgIcon::Error);
}

// The image decoder fills the missing rows of a cut-off BMP with whatever it likes; a
// map must never come out half decoded, so an uncompressed BMP whose pixel rows do not
// all fit in the bytes is refused here.
bool BmpIsComplete(const uint8_t* bytes, size_t n) {
  if (n < 2 || bytes[0] != 'B' || bytes[1] != 'M') return true;  // not a BMP: the decoder decides
  // Twenty-six bytes cover the 14-byte file header plus the 12-byte core header, which is the
  // smallest layout read below.
  if (n < 26) return false;
  const uint64_t pixelOffset = le::U32(bytes + 10);
  const uint32_t headerSize = le::U32(bytes + 14);
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = 0;
  // A 12-byte header is the old core layout with 16-bit width, height and bit count; any other
  // size is read with the longer layout's 32-bit fields.
  if (headerSize == 12) {
    width = le::U16(bytes + 18);
    height = le::U16(bytes + 20);
    bits = le::U16(bytes + 24);
  } else {
    // The compression word ends at byte 34, so a shorter buffer cannot be judged and is refused.
    if (n < 34) return false;
    width = le::I32(bytes + 18);
    height = le::I32(bytes + 22);
    bits = le::U16(bytes + 28);
    compression = le::U32(bytes + 30);
  }
  if (width <= 0 || height == 0) return false;
  // Only compression 0 (plain) and 3 (bit fields) have fixed row sizes that can be checked against
  // the byte count.
  if (compression != 0 && compression != 3) return true;  // run-length coded: no fixed size
  // Rows are padded to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes per row.
  const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
  // A negative height marks rows stored top to bottom; only its size matters here.
  const uint64_t rows = uint64_t(height < 0 ? -height : height);
  return pixelOffset + stride * rows <= n;
}

}  // namespace

// Adding 1270, half of 2540, rounds to nearest: 2540 (one inch) gives 96, and 100 gives 10870 /
// 2540 = 4.
int32_t CPicture::HimetricToPixels(int64_t himetric) { return int32_t((himetric * 96 + 1270) / 2540); }

void CPicture::ReleasePicture() {
  picture.reset();
  widthPx = heightPx = byteCount = 0;
}

bool CPicture::LoadPictureBuffer(const uint8_t* bytes, size_t n, IFeedback* feedback) {
  ReleasePicture();
  // QImage::loadFromData takes an int length, so larger buffers are refused before the cast below.
  if (!bytes || n == 0 || n > size_t(INT32_MAX)) {
    Report(feedback, "Can not allocate enough memory\t");
    return false;
  }
  QImage image;
  if (!BmpIsComplete(bytes, n) || !image.loadFromData(bytes, int(n)) || image.isNull()) {
    Report(feedback, "IPicture interface is not supported\t");
    return false;
  }
  picture = std::make_shared<const QImage>(std::move(image));
  widthPx = picture->width();
  heightPx = picture->height();
  // Only buffer loads set the byte count; SetImage leaves it at zero.
  byteCount = int32_t(n);
  return true;
}

bool CPicture::LoadPictureFile(const std::string& path, IFeedback* feedback) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, &error)) {
    ReleasePicture();
    Report(feedback, error);
    return false;
  }
  return LoadPictureBuffer(bytes, feedback);
}

void CPicture::SetImage(QImage image) {
  ReleasePicture();
  if (image.isNull()) return;
  picture = std::make_shared<const QImage>(std::move(image));
  widthPx = picture->width();
  heightPx = picture->height();
}

bool CPicture::SetImageThroughBmp(QImage image) {
  SetImage(std::move(image));
  // If the image was null, EncodeBmp returns nothing and the buffer load fails without a message,
  // since no feedback is passed.
  return LoadPictureBuffer(EncodeBmp());
}

void CPicture::SetRaster(const CRaster& raster) {
  ReleasePicture();
  if (raster.Empty()) return;
  QImage image(raster.width, raster.height, QImage::Format_RGB32);
  if (image.isNull()) return;
  for (int32_t y = 0; y < raster.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int32_t x = 0; x < raster.width; ++x) {
      const COLORREF c = raster.At(x, y);
      // COLORREF keeps red in the low byte and blue in the third.
      line[x] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
  }
  SetImage(std::move(image));
}

CRaster CPicture::ToRaster() const {
  if (!picture) return {};
  // Converting to RGB32 lets every scanline be read as 32-bit QRgb values whatever the decoded
  // format was.
  const QImage image = picture->convertToFormat(QImage::Format_RGB32);
  CRaster raster(image.width(), image.height());
  for (int32_t y = 0; y < raster.height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int32_t x = 0; x < raster.width; ++x)
      raster.At(x, y) = COLORREF(qRed(line[x]) | qGreen(line[x]) << 8 | qBlue(line[x]) << 16);
  }
  return raster;
}

bool CPicture::RenderPicture(QPainter& surface, const QRectF& rect) const {
  if (!picture) return false;
  surface.drawImage(rect, *picture);
  return true;
}

bool CPicture::RenderPicturePart(QPainter& surface, const QRectF& rect, double fx0, double fx1, double fy0,
                                 double fy1) const {
  if (!picture) return false;
  // With h = 200, fy0 = 0.25 and fy1 = 0.75 the source rectangle starts at row 50 and is 100 rows
  // tall.
  double w = picture->width();
  double h = picture->height();
  // Fractions of the height count from the bottom; image rows count from the top.
  QRectF source(fx0 * w, (1.0 - fy1) * h, (fx1 - fx0) * w, (fy1 - fy0) * h);
  surface.drawImage(rect, *picture, source);
  return true;
}

std::vector<uint8_t> CPicture::EncodeBmp() const {
  if (!picture) return {};
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // A failed encoding yields an empty vector, which callers take as failure.
  if (!picture->save(&buffer, "BMP")) return {};
  return std::vector<uint8_t>(data.begin(), data.end());
}

bool CPicture::SavePictureFile(const std::string& path, IFeedback* feedback) const {
  std::vector<uint8_t> bytes = EncodeBmp();
  // Empty means either no picture or a failed encoding; both are reported with the same message.
  if (bytes.empty()) {
    Report(feedback, "Can not allocate enough memory\t");
    return false;
  }
  CSafeFileWriter writer;
  // Opening, writing and committing must each succeed; the first failure stops the chain and its
  // writer text is reported.
  if (!writer.Open(path) || !writer.Write(bytes.data(), bytes.size()) || !writer.Commit()) {
    Report(feedback, writer.ErrorText());
    return false;
  }
  return true;
}
