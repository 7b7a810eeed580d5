/*
 * Turns the JSON summaries that `--summary` writes into one CSV with a line per station.
 * GatherSummaries reads each file and parses it without exceptions, then hands it to
 * GatherStations, which checks the version and the station list and appends the lines. The whole
 * CSV is built in memory and written only after every summary has been accepted, so one refused
 * file leaves no output at all. The header and each line both come from kColumns, so changing that
 * table changes both together.
 */
#include "cli/Gather.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/Cli.h"
#include "cli/Summary.h"
#include "model/BinaryFile.h"

using json = nlohmann::json;

namespace {

// The station fields in column order; "y" and "x" come from "position".
const char* const kColumns[] = {
    "index", "frequencyMHz", "name", "channelNumber", "colour", "isSelected", "isLocated", "rawReadings", "points",
    "y", "x", "pathLossSlopeDb", "pathLossInterceptDb", "shadowingSigmaDb", "gridRows", "gridCols", "gridMinDbm",
    "gridMaxDbm", "cellRadius"};

// A field quoted only when it must be: a comma, a quote or a line break in it.
std::string CsvField(const std::string& text) {
  // Text with no comma, quote, CR or LF passes unchanged. Otherwise each quote is doubled and the
  // whole field is wrapped in quotes, so a"b,c becomes "a""b,c".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Numbers in the C locale's shortest form, booleans as true/false, null as an empty field.
std::string ValueText(const json& value) {
  // Keys missing from a station also arrive here as null, because GatherStations passes json() as
  // the default, so an absent field becomes an empty cell.
  if (value.is_null()) return "";
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  // Integers are handled before floats, so a count of 5 is written as 5 rather than going through
  // NumberText.
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
  if (value.is_number_float()) return NumberText(value.get<double>());
  if (value.is_string()) return CsvField(value.get<std::string>());
  // Arrays and objects become their compact JSON text, which is quoted when it holds commas.
  return CsvField(value.dump());
}

}  // namespace

std::string GatheredCsvHeader() {
  std::string header = "survey";
  for (const char* column : kColumns) header += std::string(",") + column;
  return header;
}

bool GatherStations(const std::string& survey, const json& summary, std::string& csv, std::string& error) {
  // A missing version reads as null and fails the comparison with json(1), as does any other
  // value.
  if (!summary.is_object() || summary.value("version", json()) != json(1) || !summary.contains("stations") ||
      !summary["stations"].is_array()) {
    error = "not a survey summary of veltrano-cli (version 1 with a list of stations)";
    return false;
  }
  for (const json& station : summary["stations"]) {
    if (!station.is_object()) {
      error = "a station of the summary is not an object";
      return false;
    }
    // A missing or non-object position leaves the y and x cells empty.
    const json position = station.value("position", json());
    // The survey cell holds the name exactly as the caller gave it; GatherSummaries passes the
    // file path.
    std::string line = CsvField(survey);
    for (const std::string column : kColumns) {
      json value;
      if (column == "y" || column == "x")
        value = position.is_object() ? position.value(column, json()) : json();
      else
        value = station.value(column, json());
      line += "," + ValueText(value);
    }
    // If a later station is refused, the earlier lines of this summary stay in csv;
    // GatherSummaries then returns without writing anything.
    csv += line + "\n";
  }
  return true;
}

int GatherSummaries(const std::vector<std::string>& summaries, const std::string& outPath, std::ostream& out,
                    std::ostream& err) {
  std::string csv = GatheredCsvHeader() + "\n";
  for (const std::string& path : summaries) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      err << "veltrano-cli: the summary \"" << path << "\" could not be read\n";
      return kExitInputRefused;
    }
    // With exceptions off, malformed JSON gives a discarded value instead of throwing.
    const json summary = json::parse(file, nullptr, false);
    std::string error;
    if (summary.is_discarded()) error = "not valid JSON";
    // Only a parsed and accepted summary continues the loop; every other case falls through to the
    // refusal message.
    if (error.empty() && GatherStations(path, summary, csv, error)) continue;
    err << "veltrano-cli: the summary \"" << path << "\" was refused: " << error << "\n";
    return kExitInputRefused;
  }
  if (outPath == "-") {
    out << csv;
    return kExitOk;
  }
  std::string error;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(outPath).parent_path();
  // Folder creation errors are ignored through ec; any real failure surfaces from WriteWholeFile
  // below.
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) std::filesystem::create_directories(folder, ec);
  if (!WriteWholeFile(outPath, csv.data(), csv.size(), &error)) {
    err << "veltrano-cli: could not write " << outPath << ": " << error << "\n";
    return kExitOutputFailed;
  }
  return kExitOk;
}
