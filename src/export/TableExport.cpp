/*
 * Writes the measurement table to a text file. The table is filled from the document and formatted
 * with the chosen options. A failure shows an error message box and a success updates the status
 * bar. SaveTableAs asks the user for the path first and then hands it to WriteTableFile.
 */
#include "export/TableExport.h"

#include "document/TesselDoc.h"
#include "model/BinaryFile.h"

std::string ProposedTableFileName(const std::string& documentTitle) {
  // When there is no '.', find gives npos and substr keeps the whole title: "Survey" gives
  // "Survey.txt", and "a.b.c" gives "a.txt".
  return documentTitle.substr(0, documentTitle.find('.')) + ".txt";
}

bool WriteTableFile(CTesselDoc& doc, const CTableSaveOptions& options, const std::string& path) {
  std::string text = TableText(FillTable(doc), options);
  if (!WriteWholeFile(path, text.data(), text.size())) {
    doc.ui.ShowMessage(FormatText("Error opening file %s.", path), "File open error", MsgIcon::Error);
    return false;
  }
  doc.ui.ShowStatus("Saved the table to " + path);
  return true;
}

bool SaveTableAs(CTesselDoc& doc, const CTableSaveOptions& options, const std::string& documentTitle) {
  auto choice = doc.ui.AskSaveFileNamed("txt", "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", "",
                                        ProposedTableFileName(documentTitle));
  if (!choice) return false;
  return WriteTableFile(doc, options, choice->path);
}
