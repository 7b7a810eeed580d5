// `gather`: the stations of many survey summaries (as `--summary` writes them) in one CSV,
// for a campaign whose surveys were analysed by separate runs.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The header line of the gathered CSV, without its line feed.
std::string GatheredCsvHeader();

// One CSV line per station of the summary, each starting with the survey's name as given.
// False, with the reason, when the JSON is not a summary this program wrote.
bool GatherStations(const std::string& survey, const nlohmann::json& summary, std::string& csv, std::string& error);

// Reads every summary file and writes the CSV to outPath ("-": the standard output). An
// unreadable or foreign summary writes nothing and returns the input-refused status.
int GatherSummaries(const std::vector<std::string>& summaries, const std::string& outPath, std::ostream& out,
                    std::ostream& err);
