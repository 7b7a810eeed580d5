/*
 * Opens the path in Create mode and writes the bytes, returning false if opening, writing or
 * closing fails.
 */
#include "tools/FileBytes.h"

#include "model/BinaryFile.h"

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  CBinaryFile file;
  if (!file.Open(path, CBinaryFile::Mode::Create)) return false;
  bool ok = file.Write(bytes.data(), bytes.size());
  return file.Close() && ok;
}
