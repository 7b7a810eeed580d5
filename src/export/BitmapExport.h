// Bitmaps as Windows BMP files: the device-independent block (40-byte header, colour
// table, bottom-up rows), the file around it, and "Save Graph Image...".
#pragma once

#include <QImage>
#include <QList>
#include <QRgb>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CTesselDoc;
class IFeedback;

constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kDibHeaderSize = 40;

// Header, colour table and pixel rows of a bitmap. Only uncompressed output (compression
// 0) is made; any other compression is refused with nothing. The palette is used for
// 8-bit and smaller sources only: Qt has no palette-based screens, so a caller passes
// one only for an indexed picture, and the picture's own colour table serves otherwise.
std::optional<std::vector<uint8_t>> BuildDib(const QImage& bitmap, int compression = 0,
                                             const QList<QRgb>* palette = nullptr);
// The 14-byte file header ("BM", file size, pixel offset) followed by the block, written
// beside the target and renamed over it. False when the file could not be written.
bool WriteBmpFile(const std::string& path, const std::vector<uint8_t>& block);
// The block written as a BMP file, then read back and saved again through the picture
// service, so that the file's final bytes are the picture service's encoding. The
// feedback (when given) hears why the reading or saving failed.
bool WriteBmpAndResave(const std::string& path, const std::vector<uint8_t>& block, IFeedback* feedback = nullptr);
// The block of the bitmap written as a BMP file, then re-saved through the picture service.
bool SaveBitmapAsBmp(const std::string& path, const QImage& bitmap);

// The path "Save Graph Image..." writes for a chosen path: the extension of the file name
// (from its last '.') replaced by ".bmp", or ".bmp" appended; dots in folders stay.
std::string GraphImagePath(const std::string& chosen);

constexpr const char* kGraphImageTitle = "Save picture as a Bitmap file";
constexpr const char* kGraphImageFilter = "BMP - Bitmap picture (*.bmp)|";
constexpr const char* kReplaceFileText = "%s already exists.\nDo you want to replace it?";
// "Save Graph Image...": asks for the file and writes the graph's last picture. False when
// cancelled, refused or not written (silently, as every export failure).
bool SaveGraphImage(CTesselDoc& doc, const QImage& snapshot);
