/*
 * Turns a QImage into an uncompressed Windows bitmap in three steps. BuildDib lays out the 40-byte
 * header, the colour table and the bottom-up pixel rows as one block. WriteBmpFile puts the
 * 14-byte file header in front of that block and writes both through a staged writer.
 * WriteBmpAndResave then reads the written file back through the picture service and saves it
 * again. SaveGraphImage chains these steps for the graph snapshot; it builds the block before it
 * settles the final ".bmp" path, and it asks before replacing a file whose name differs from the
 * one typed in the dialog.
 */
#include "export/BitmapExport.h"

#include <cstring>
#include <filesystem>

#include "document/TesselDoc.h"
#include "model/BinaryFile.h"
#include "model/ByteIo.h"

namespace {

// Every multi-byte field of a BMP header is little-endian, so the low byte goes first.
void PutU16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The source in a layout the block can take row by row: 1, 8, 24 or 32 bits per pixel.
QImage DibSource(const QImage& bitmap, int& bitsPerPixel) {
  // BMP keeps 1-bit rows with the most significant bit first, as Format_Mono does, so MonoLSB is
  // converted. Greyscale becomes indexed so that it carries a colour table. Any other format ends
  // up as RGB32, whose pixels BuildDib reads as QRgb words.
  switch (bitmap.format()) {
    case QImage::Format_Mono:
      bitsPerPixel = 1;
      return bitmap;
    case QImage::Format_MonoLSB:
      bitsPerPixel = 1;
      return bitmap.convertToFormat(QImage::Format_Mono);
    case QImage::Format_Indexed8:
      bitsPerPixel = 8;
      return bitmap;
    case QImage::Format_Grayscale8:
      bitsPerPixel = 8;
      return bitmap.convertToFormat(QImage::Format_Indexed8);
    // Both 3-byte layouts are passed through unchanged; BuildDib swaps red and blue only for
    // RGB888.
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
      bitsPerPixel = 24;
      return bitmap;
    default:
      bitsPerPixel = 32;
      return bitmap.format() == QImage::Format_RGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
  }
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildDib(const QImage& bitmap, int compression, const QList<QRgb>* palette) {
  // Bit fields (3), like the run-length codings, are not produced.
  if (compression != 0 || bitmap.isNull()) return std::nullopt;
  int bits = 32;
  const QImage source = DibSource(bitmap, bits);
  if (source.isNull()) return std::nullopt;
  const int64_t width = source.width();
  const int64_t height = source.height();
  // A 1-bit source gets 2 table entries and an 8-bit source gets 256; 24- and 32-bit sources have
  // no table.
  const size_t entries = bits <= 8 ? size_t(1) << bits : 0;
  // Each row is padded to a multiple of 4 bytes. For example, 3 pixels at 24 bits are 72 bits, (72
  // + 31) & ~31 = 96 bits, which is 12 bytes; 10 pixels at 1 bit take 4 bytes.
  const size_t rowBytes = size_t(((width * bits + 31) & ~int64_t(31)) / 8);
  const size_t imageSize = rowBytes * size_t(height);
  // The whole file, with both headers and the table, must stay below 2^31 bytes so that the 32-bit
  // size fields written later cannot overflow.
  if (imageSize > 0x7FFFFFFFu - kDibHeaderSize - 4 * entries - kBmpFileHeaderSize) return std::nullopt;

  // The block starts zero-filled, so row padding, the reserved table bytes and any table entries
  // the source lacks all stay zero.
  std::vector<uint8_t> block(kDibHeaderSize + 4 * entries + imageSize, 0);
  uint8_t* h = block.data();
  PutU32(h + 0, uint32_t(kDibHeaderSize));
  PutU32(h + 4, uint32_t(width));
  PutU32(h + 8, uint32_t(height));  // positive: rows bottom-up
  PutU16(h + 12, 1);
  PutU16(h + 14, uint16_t(bits));
  // Offset 16 is the compression field; 0 means uncompressed.
  PutU32(h + 16, 0);
  PutU32(h + 20, uint32_t(imageSize));
  // Resolutions, colours used and important colours stay 0.

  // Palette-based screens do not exist under Qt: the palette path serves 8-bit (and
  // smaller) sources only.
  const QList<QRgb> table = palette ? *palette : source.colorTable();
  // A table shorter than the entry count leaves the remaining entries black.
  for (size_t i = 0; i < entries && i < size_t(table.size()); ++i) {
    uint8_t* e = h + kDibHeaderSize + 4 * i;
    e[0] = uint8_t(qBlue(table[qsizetype(i)]));
    e[1] = uint8_t(qGreen(table[qsizetype(i)]));
    e[2] = uint8_t(qRed(table[qsizetype(i)]));
  }

  uint8_t* pixels = h + kDibHeaderSize + 4 * entries;
  for (int64_t y = 0; y < height; ++y) {
    // Block row 0 is the image's bottom line, which matches the positive height in the header.
    const uint8_t* line = source.constScanLine(int(height - 1 - y));
    uint8_t* row = pixels + size_t(y) * rowBytes;
    if (bits == 1 || bits == 8) {
      // Only the bytes that hold pixels are copied; the padding keeps the zeros from the fill.
      std::memcpy(row, line, size_t((width * bits + 7) / 8));
    } else if (bits == 24) {
      // RGB888 is red, green, blue in memory, while BMP wants blue, green, red, so only that
      // layout is swapped. BGR888 already matches BMP.
      const bool rgb = source.format() == QImage::Format_RGB888;
      for (int64_t x = 0; x < width; ++x) {
        const uint8_t* p = line + 3 * x;
        row[3 * x + 0] = rgb ? p[2] : p[0];
        row[3 * x + 1] = p[1];
        row[3 * x + 2] = rgb ? p[0] : p[2];
      }
    } else {
      const auto* rgb = reinterpret_cast<const QRgb*>(line);
      for (int64_t x = 0; x < width; ++x) {
        row[4 * x + 0] = uint8_t(qBlue(rgb[x]));
        row[4 * x + 1] = uint8_t(qGreen(rgb[x]));
        row[4 * x + 2] = uint8_t(qRed(rgb[x]));
        row[4 * x + 3] = 0;  // the reserved byte: readers expect it zero
      }
    }
  }
  return block;
}

bool WriteBmpFile(const std::string& path, const std::vector<uint8_t>& block) {
  if (block.size() < kDibHeaderSize) return false;
  const uint32_t headerSize = GetU32(block.data());
  // The bit count is read back from offset 14 of the block to size the colour table.
  const uint16_t bits = uint16_t(block[14] | block[15] << 8);
  const uint32_t entries = bits <= 8 ? 1u << bits : 0;
  uint8_t header[kBmpFileHeaderSize] = {'B', 'M'};
  PutU32(header + 2, uint32_t(kBmpFileHeaderSize + block.size()));
  // The pixel data starts after both headers and the table. For an 8-bit bitmap that is 14 + 40 +
  // 1024 = 1078 bytes.
  PutU32(header + 10, uint32_t(kBmpFileHeaderSize + headerSize + 4 * entries));
  CSafeFileWriter writer;
  if (!writer.Open(path) || !writer.Write(header, sizeof header) || !writer.Write(block.data(), block.size()) ||
      !writer.Commit()) {
    // On any failed step the staged data is discarded instead of committed.
    writer.Abort();
    return false;
  }
  return true;
}

bool WriteBmpAndResave(const std::string& path, const std::vector<uint8_t>& block, IFeedback* feedback) {
  if (!WriteBmpFile(path, block)) return false;
  CPicture picture;
  return picture.LoadPictureFile(path, feedback) && picture.SavePictureFile(path, feedback);
}

bool SaveBitmapAsBmp(const std::string& path, const QImage& bitmap) {
  const auto block = BuildDib(bitmap);
  return block && WriteBmpAndResave(path, *block);
}

std::string GraphImagePath(const std::string& chosen) {
  const size_t slash = chosen.find_last_of('/');
  const size_t dot = chosen.find_last_of('.');
  // A dot counts as an extension only when it follows the last '/'. So "maps/plot.png" becomes
  // "maps/plot.bmp", while "v1.2/plot" becomes "v1.2/plot.bmp".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? chosen.substr(0, dot) : chosen) + ".bmp";
}

bool SaveGraphImage(CTesselDoc& doc, const QImage& snapshot) {
  // Only the graph window with valid results can be saved; otherwise the call returns false
  // without a message.
  if (doc.activeViewKind != 0 || !doc.resultsValid) return false;
  auto choice = doc.ui.AskSaveFile("", kGraphImageFilter, kGraphImageTitle);
  if (!choice) return false;
  auto block = BuildDib(snapshot);
  if (!block) return false;
  const std::string path = GraphImagePath(choice->path);
  // The dialog asked about the name as typed; a changed name may hit another file.
  std::error_code ec;
  // The question is asked only when the extension changed the name, because the dialog already
  // asked about the name as typed.
  if (path != choice->path && std::filesystem::exists(path, ec) &&
      doc.ui.ShowMessage(FormatText(kReplaceFileText, PathFileName(path)), kGraphImageTitle, MsgIcon::Information,
                         MsgButtons::YesNo) != MsgAnswer::Yes)
    return false;
  if (!WriteBmpAndResave(path, *block, &doc.ui)) return false;
  doc.ui.ShowStatus("Saved the graph image to " + path);
  return true;
}
