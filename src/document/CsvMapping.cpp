/*
 * Reads the first bytes of a delimited text log to detect its layout. It also packs the chosen
 * column options into one settings text and parses them back.
 */
#include "document/CsvMapping.h"

#include "model/BinaryFile.h"

bool CCsvMapping::Load(const std::string& filePath) {
  path = filePath;
  CBinaryFile file;
  if (!file.Open(filePath, CBinaryFile::Mode::Read)) return false;
  // The buffer is sized to the smaller of the file's length and kHeadBytes, then cut to the bytes
  // actually read.
  head.assign(size_t(std::min<uint64_t>(file.Length(), kHeadBytes)), '\0');
  head.resize(file.Read(head.data(), head.size()));
  Resolve();
  return !file.HasError();
}

std::string CsvOptionsSetting(const CCsvOptions& options) {
  const char unit = options.levelUnit == CsvLevelUnit::Dbm ? 'm' : options.levelUnit == CsvLevelUnit::Dbuv ? 'u' : 'a';
  std::string text = CsvColumnsText(options);
  text += '\n';
  // The character '0' stands for a delimiter or decimal that is not set; the unit letter 'a'
  // stands for automatic.
  text += options.delimiter ? options.delimiter : '0';
  text += options.decimal ? options.decimal : '0';
  text += unit;
  return text;
}

bool CsvOptionsFromSetting(const std::string& text, CCsvOptions& options) {
  const size_t nl = text.rfind('\n');
  // The text must end with a newline followed by exactly three characters.
  if (nl == std::string::npos || text.size() != nl + 4) return false;
  CCsvOptions read;
  std::string error;
  if (!ParseCsvColumns(text.substr(0, nl), read, error)) return false;
  const char delimiter = text[nl + 1], decimal = text[nl + 2], unit = text[nl + 3];
  if (delimiter != '0') read.delimiter = delimiter;
  if (decimal != '0') read.decimal = decimal;
  read.levelUnit = unit == 'm' ? CsvLevelUnit::Dbm : unit == 'u' ? CsvLevelUnit::Dbuv : CsvLevelUnit::Auto;
  // The caller's options change only when the whole text parses.
  options = read;
  return true;
}
