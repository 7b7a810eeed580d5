// One run of the batch program: the project it builds or opens, the edits and queries it
// applies, and every output it writes, each checked before the first is written.
#pragma once

#include "cli/Cli.h"
#include "cli/CliOptions.h"
#include "cli/TerminalUi.h"
#include "document/TesselDoc.h"
#include "export/GisExport.h"

namespace cli {

// Writes text as the file's whole content; false with the reason.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

class CBatchRun {
 public:
  CBatchRun(std::ostream& out, std::ostream& err, const CCommonOptions& common, bool errIsTerminal)
      : out_(out),
        ui_(err,
            common.assumeYes  ? AnswerPolicy::AssumeYes
            : common.assumeNo ? AnswerPolicy::AssumeNo
                              : AnswerPolicy::Defaults,
            !common.quiet && errIsTerminal),
        doc_(ui_) {
    doc_.OnNewDocument();  // the start-up request: an empty project
    doc_.keepProjectOnFailedNew = false;
    ui_.repairCopyPath = [this] {
      const std::filesystem::path log(doc_.currentFilePath);
      if (log.empty()) return std::string();
      return (log.parent_path() / (log.stem().string() + "-realsize.KLF")).string();
    };
  }

  int Analyse(const CAnalyseOptions& o, const COutputOptions& outputs);
  int Open(const std::string& path, const COutputOptions& outputs);

 private:
  int Refuse(int status, const std::string& text) {
    ui_.Report(kProgram, text);
    return status;
  }
  int LoadMaps(const CAnalyseOptions& o);
  int LoadLogs(const CAnalyseOptions& o);
  int ApplyEdit(const CEdit& edit);
  int Select(const std::string& select);
  void CheckStation(const std::string& option, int station) const;
  void Query(CReliabilityQuery& q);
  int MakeOutputFolders(std::initializer_list<const std::string*> paths);
  int CheckOutputs(const COutputOptions& o);
  CGeoTiffOptions GeoTiffOptionsFor(const COutputOptions& o) const;
  int WriteOutputs(const COutputOptions& o);
  int WriteExports(const CExportOptions& e, std::vector<std::pair<std::string, std::string>>& written);
  int WritePlots(const std::string& folder, std::vector<std::pair<std::string, std::string>>& written);
  int Calibrate(const COutputOptions& o);
  int WriteCalibration(const CCalibrationOptions& o, std::vector<std::pair<std::string, std::string>>& written);
  int WriteGisOutputs(const COutputOptions& o, std::vector<std::pair<std::string, std::string>>& written);
  void PrintReport(const std::vector<std::pair<std::string, std::string>>& written);

  std::ostream& out_;
  CTerminalUi ui_;
  CTesselDoc doc_;
  std::vector<std::optional<int>> records_;
  std::vector<CReliabilityQuery> queries_;
  std::optional<CCalibrationResult> calibration_;
};

}  // namespace cli
