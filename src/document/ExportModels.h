// What the export dialogs show and edit: the report options, the file notes and the
// antenna details. The front ends draw them; the flows fill and read them.
#pragma once

#include <string>
#include <vector>

// "HTML Report Options".
struct CReportOptions {
  bool showFiles = true;     // 1099 "Show Selected Files"
  bool showStations = true;  // 1100 "Show BS's Infomation"
  bool showPath = true;      // 1101 "Show Walk/Drive Path"
  bool showCoverage = true;  // 1102 "Show Coverage"
  bool showOverlap = true;   // 1126 "Show Channel Overlap"
  // Set by the writer before the dialog opens: 1 for the survey report, the data kind for
  // the CW report; the flag is hasResults.
  int mode = 1;
  bool flag = false;
  bool CoverageEnabled() const { return !(mode == 1 && !flag); }
  bool OverlapEnabled() const { return mode <= 0 || (mode == 1 && flag); }
};

// Texts of one entry of a Prev/Next dialog and the index shown.
template <class Entry>
struct CPagedModel {
  std::vector<Entry> entries;
  int current = 0;
  // Prev and Next move cyclically; they do nothing with fewer than two entries.
  void Next() {
    if (entries.size() >= 2) current = int((size_t(current) + 1) % entries.size());
  }
  void Prev() {
    if (entries.size() >= 2) current = int((size_t(current) + entries.size() - 1) % entries.size());
  }
  Entry& Current() { return entries[size_t(current)]; }
};

// "Input File Notes": one entry per listed file.
struct CFileNotesEntry {
  std::string fileName;   // "File Name: %s"
  std::string created;    // "Created: %s"
  std::string countText;  // "%d out of %d files"
  std::string notes;      // line breaks as "\r\n" while edited
};
using CFileNotesModel = CPagedModel<CFileNotesEntry>;

// "Antenna Information and Notes": one entry per selected base station.
struct CAntennaEntry {
  std::string countText;      // "%d out of %d BSs"
  std::string frequencyText;  // "%5.3f MHz"
  std::string name;
  std::string power;
  std::string gain;
  std::string direction;
  std::string height;
  std::string notes;  // line breaks as "\r\n" while edited
};
struct CAntennaModel : CPagedModel<CAntennaEntry> {
  std::string heightLabel;  // "Antenna Height(m)" or "Antenna Height(Ft)"
};

// Stored notes keep line breaks as "<br>"; the dialogs edit them as "\r\n".
std::string NotesForEditing(const std::string& stored);
std::string NotesForStoring(const std::string& edited);
