/*
 * Derives file types from names alone: delimited text by extension, survey log type and map-set
 * projection type by a marker found anywhere in the upper-cased text.
 */
#include "model/FileTypes.h"

#include <cctype>

#include "model/BinaryFile.h"
#include "model/Records.h"

std::string ToUpperAscii(std::string text) {
  // The unsigned char cast keeps bytes above 127 out of toupper's negative range.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsDelimitedTextPath(const std::string& path) {
  // Only the file name counts, and it must be longer than the extension, so ".csv" alone does not
  // qualify.
  const std::string upper = ToUpperAscii(PathFileName(path));
  for (const char* extension : {".CSV", ".TSV", ".TXT"}) {
    const size_t n = 4;
    if (upper.size() > n && upper.compare(upper.size() - n, n, extension) == 0) return true;
  }
  return false;
}

int32_t DataFileTypeFromPath(const std::string& path) {
  // Delimited text by its extension first: such a file is never taken for a CSD log.
  if (IsDelimitedTextPath(path)) return kFileCsv;
  std::string upper = ToUpperAscii(path);
  // Matches anywhere in the path, and in this order: "a.klf.boa" gives kFileKlf.
  if (upper.find(".KLF") != std::string::npos) return kFileKlf;
  if (upper.find(".BOA") != std::string::npos) return kFileBoa;
  if (upper.find(".TLF") != std::string::npos) return kFileTlf;
  return kFileCsd;
}

int32_t MapSetFileTypeFromName(const std::string& name) {
  std::string upper = ToUpperAscii(name);
  if (upper.find(".GPF") != std::string::npos) return 0;
  if (upper.find(".CPF") != std::string::npos) return 1;
  return 2;
}
