// The logic of the two file-picking dialogs, independent of their widgets.
#pragma once

#include <string>
#include <vector>

#include "model/Records.h"

class IUiServices;

// State a picker's widgets show; the dialog mirrors it after every operation.
struct CPickerControls {
  bool okEnabled = false;
  bool deleteEnabled = false;
  bool mergeEnabled = false;   // data-file picker only
  bool mergeChecked = false;
  bool showSelectedVisible = false;
  bool showSelectedEnabled = false;
  std::string selectButtonText = "Select";
  int listRevision = 0;  // bumped whenever the list is rebuilt
};

// "Select the Survey Data File ".
class CDataFilePicker {
 public:
  static constexpr const char* kTitle = "Select the Survey Data File ";
  static constexpr const char* kFilter =
      "Data Log File (klf.boa.tlf.csd)|*.klf;*.boa;*.tlf;*.csd|Delimited text (*.csv *.tsv *.txt)|*.csv;*.tsv;*.txt|"
      "KLF (*.KLF)|*.KLF|BOA (*.BOA)|*.BOA|TLF (*.TLF)|*.TLF|CSD (*.CSD)|*.CSD||";
  static constexpr const char* kCsdFilter = "Data Log File (csd)|*.csd|CSD (*.CSD)|*.CSD||";

  std::vector<CDataFile> files;
  int32_t merge = 1;
  int32_t gpsData = 1;
  int32_t mapKind = 0;
  std::string lastPath;
  std::string lastName;
  CPickerControls controls;

  // The dialog has just opened.
  void OnOpen();
  // Asks for a file and appends it; false when cancelled or refused.
  bool AddFile(IUiServices& ui);
  void DeleteTicked();
  void SetTicked(size_t index, bool ticked);
  void SetAllTicked(bool ticked);
  void ToggleMerge();
  void ShowSelected();
  int TickedCount() const;

  // File type: delimited text by the extension (.csv, .tsv, .txt); otherwise from the
  // upper-cased path, the first of .KLF, .BOA, .TLF found anywhere, else CSD.
  static int32_t TypeFromPath(const std::string& path);

 private:
  void UpdateTickControls();
  void RebuildList() { ++controls.listRevision; }
};

// "Select the Projection File": up to four projection files of a map set.
class CProjectionFilePicker {
 public:
  static constexpr const char* kTitle = "Select the Projection File";
  static constexpr const char* kFilter =
      "Projection Files (gpf.cpf.dpf)|*.gpf;*.cpf;*.dpf|GPF (gpf)|*.gpf|CPF (*.cpf)|*.cpf|DPF (*.dpf)|*.dpf|All "
      "Files (*.*)|*.*||";
  static constexpr size_t kMaxFiles = 4;

  std::vector<CDataFile> files;
  std::string lastPath;
  std::string lastName;
  int32_t mapKind = 0;
  int32_t allowGpf = 1;
  std::string pathField;  // the dialog's path field
  CPickerControls controls;

  void OnOpen();
  bool AddFile(IUiServices& ui);
  void DeleteTicked();
  void SetTicked(size_t index, bool ticked);
  void SetAllTicked(bool ticked);
  void ShowSelected();
  void ClickFile(size_t index);
  int TickedCount() const;

  // 0 GPF, 1 CPF, 2 DPF from the upper-cased file name.
  static int32_t TypeFromName(const std::string& name);

 private:
  void UpdateTickControls();
  void RebuildList() { ++controls.listRevision; }
};

