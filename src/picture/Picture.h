// The picture service: decodes, draws and re-encodes raster images through QImage.
#pragma once

#include <QImage>
#include <QRectF>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Feedback.h"
#include "model/Raster.h"

class QPainter;

class CPicture {
 public:
  std::shared_ptr<const QImage> picture;  // copies share the decoded image
  int32_t heightPx = 0;
  int32_t byteCount = 0;
  int32_t widthPx = 0;

  virtual ~CPicture() = default;

  // Messages of a failed operation go to the feedback when one is given.
  bool LoadPictureBuffer(const uint8_t* bytes, size_t n, IFeedback* feedback = nullptr);
  bool LoadPictureBuffer(const std::vector<uint8_t>& bytes, IFeedback* feedback = nullptr) {
    return LoadPictureBuffer(bytes.data(), bytes.size(), feedback);
  }
  bool LoadPictureFile(const std::string& path, IFeedback* feedback = nullptr);
  // Adopts an image already in memory (pictures the program draws itself).
  void SetImage(QImage image);
  // Adopts an image as the picture service's BMP encoding gives it back. False when the
  // encoding could not be read.
  bool SetImageThroughBmp(QImage image);
  // Adopts a plain pixel buffer (COLORREF pixels, rows top to bottom) as the picture.
  void SetRaster(const CRaster& raster);
  // The picture as a plain pixel buffer; empty when there is no picture.
  CRaster ToRaster() const;
  bool RenderPicture(QPainter& surface, const QRectF& rect) const;
  // Draws the part between fractions fx0..fx1 of the width (from the left) and fy0..fy1
  // of the height (from the bottom), stretched into the rectangle.
  bool RenderPicturePart(QPainter& surface, const QRectF& rect, double fx0, double fx1, double fy0,
                         double fy1) const;
  bool SavePictureFile(const std::string& path, IFeedback* feedback = nullptr) const;
  // Encodes the picture as a BMP file in memory.
  std::vector<uint8_t> EncodeBmp() const;
  void ReleasePicture();
  bool IsLoaded() const { return picture != nullptr; }

  // Pixels from HIMETRIC units (0.01 mm) at a fixed 96 dots per inch, rounded.
  static int32_t HimetricToPixels(int64_t himetric);
};
