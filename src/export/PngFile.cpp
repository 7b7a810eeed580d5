/*
 * Encodes the image to PNG in memory and hands the bytes to WriteWholeFile. error names the step
 * that failed, keeping WriteWholeFile's own reason when it gives one.
 */
#include "export/PngFile.h"

#include <QBuffer>
#include <QByteArray>

#include "model/BinaryFile.h"

bool WritePngFile(const QImage& image, const std::string& path, std::string& error) {
  if (image.isNull()) {
    error = "there is no picture to write";
    return false;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) {
    error = "the picture could not be encoded as PNG";
    return false;
  }
  if (!WriteWholeFile(path, bytes.constData(), size_t(bytes.size()), &error)) {
    if (error.empty()) error = "the file could not be written";
    return false;
  }
  return true;
}
