// File types as the project derives them from names.
#pragma once

#include <cstdint>
#include <string>

std::string ToUpperAscii(std::string text);
// A file name ending in .csv, .tsv or .txt (any case): a delimited text log.
bool IsDelimitedTextPath(const std::string& path);
// Survey data file type: delimited text by the name's extension; otherwise from the
// upper-cased path, the first of ".KLF", ".BOA", ".TLF" found anywhere in it, else CSD.
int32_t DataFileTypeFromPath(const std::string& path);
// Projection file entry type of a map set from the upper-cased name: 0 GPF, 1 CPF, 2 DPF.
int32_t MapSetFileTypeFromName(const std::string& name);
