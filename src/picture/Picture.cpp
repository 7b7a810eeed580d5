#include "picture/Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>

#include "model/BinaryFile.h"

namespace {

constexpr const char* kTitle = "CPicture Error";

void Report(IFeedback* feedback, const std::string& text) {
  if (feedback) feedback->ShowMessage(text, kTitle, MsgIcon::Error);
}

}  // namespace

int32_t CPicture::HimetricToPixels(int64_t himetric) { return int32_t((himetric * 96 + 1270) / 2540); }

void CPicture::ReleasePicture() {
  picture.reset();
  widthPx = heightPx = byteCount = 0;
}

bool CPicture::LoadPictureBuffer(const uint8_t* bytes, size_t n, IFeedback* feedback) {
  ReleasePicture();
  if (!bytes || n == 0 || n > size_t(INT32_MAX)) {
    Report(feedback, "Can not allocate enough memory\t");
    return false;
  }
  QImage image;
  if (!image.loadFromData(bytes, int(n)) || image.isNull()) {
    Report(feedback, "IPicture interface is not supported\t");
    return false;
  }
  picture = std::make_shared<const QImage>(std::move(image));
  widthPx = picture->width();
  heightPx = picture->height();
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

void CPicture::SetRaster(const CRaster& raster) {
  ReleasePicture();
  if (raster.Empty()) return;
  QImage image(raster.width, raster.height, QImage::Format_RGB32);
  if (image.isNull()) return;
  for (int32_t y = 0; y < raster.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int32_t x = 0; x < raster.width; ++x) {
      const COLORREF c = raster.At(x, y);
      line[x] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
  }
  SetImage(std::move(image));
}

CRaster CPicture::ToRaster() const {
  if (!picture) return {};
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
  if (!picture->save(&buffer, "BMP")) return {};
  return std::vector<uint8_t>(data.begin(), data.end());
}

bool CPicture::SavePictureFile(const std::string& path, IFeedback* feedback) const {
  std::vector<uint8_t> bytes = EncodeBmp();
  if (bytes.empty()) {
    Report(feedback, "Can not allocate enough memory\t");
    return false;
  }
  CSafeFileWriter writer;
  if (!writer.Open(path) || !writer.Write(bytes.data(), bytes.size()) || !writer.Commit()) {
    Report(feedback, writer.ErrorText());
    return false;
  }
  return true;
}
