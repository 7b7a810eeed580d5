// The report writer shared by the report's files: the text as it is built, the pictures
// written beside it, and the sections that fill them.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "document/TesselDoc.h"
#include "export/BitmapExport.h"
#include "export/HtmlReport.h"
#include "export/Markup.h"
#include "model/NumberText.h"

inline std::string PlainText(const std::string& text) { return EscapeMarkup(text); }

// The report text as it is built, and the pictures written beside it.
class CReportWriter {
 public:
  CReportWriter(CTesselDoc& doc, const CReportPlan& plan) : doc_(doc), plan_(plan), progress_(doc.ui.GraphProgress()) {}
  int Run();

 private:
  void Put(const std::string& piece) { text_ += piece; }
  void Text(const std::string& text) { progress_.SetText(text); }
  void Position(int percent) { progress_.SetPosition(percent); }
  // Saves a picture as number n (2 gives "bmp2.bmp") and returns its reference.
  std::string Picture(int n, const QImage& image) {
    const std::string name = PrintfText("bmp%d.bmp", n);
    if (!SaveBitmapAsBmp(plan_.paths.folder + "/" + name, image) && failedPicture_.empty())
      failedPicture_ = plan_.paths.folder + "/" + name;
    return EscapeFileReference(plan_.paths.relative + "/" + name);
  }
  void ImageLine(int height, const std::string& reference, int width) {
    Put(PrintfText("\n <img height=\"%d\" src=\"%s\" width=\"%d\"/>", height, reference.c_str(), width));
  }
  // A picture alone in a table; a note, when given, is a cell in a row under it.
  void PictureTable(const char* border, const std::string& reference, int height, int width,
                    const std::string& note = {});
  // A legend cell of a full-colour box, saved as picture n.
  void ColourBoxCell(int n, COLORREF colour) {
    const std::string box = Picture(n, ColourBoxSwatch(colour));
    Put(PrintfText("\n <td class=\"legendColor\"><img height=\"18\" src=\"%s\" width=\"40\"/></td>", box.c_str()));
  }
  // A legend cell of a box blended over white as the coverage is, saved as picture n.
  void BlendedBoxCell(int n, COLORREF colour) {
    const std::string box = Picture(n, BlendedBoxSwatch(colour, doc_.overlayAlpha));
    Put("\n <td class=\"legendColor\">");
    Put(PrintfText("\n <img height=\"18\" src=\"%s\" width=\"%d\"/>", box.c_str(), 800 / 12));
    Put("\n </td>");
  }
  bool IsWide() const { return doc_.metresPerUnit > 0.5; }

  void Head();
  void MapInformation();
  void FileList();
  void StationTables();
  void PositionCells(const CAPInfo& bs);
  void AntennaTable(const char* heading);
  void PathLegend();
  void SurveyPath();
  void SurveyCoverage();
  void SurveyStationRows(bool few);
  void RebuildStationBitmaps();
  void SignalStrength();
  void Overlap();
  void CwPath();
  void CwCoverage();
  int WriteChannelAnalysis(int n);
  void ColourGroupBoxes(const std::vector<CData_Pos>& groups);

  CTesselDoc& doc_;
  const CReportPlan& plan_;
  IProgress& progress_;
  std::string text_;
  int n_ = 0;  // the picture counter
  std::string failedPicture_;  // the first picture that could not be written
};
