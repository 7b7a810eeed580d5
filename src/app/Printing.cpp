/*
 * Prints either the graph's last snapshot or the measurement table on a QPrinter. PrintPane first
 * asks through the print dialog and then prints. PreviewPane paints again each time the preview
 * dialog asks for pages. Both paths go through PrintGraphPages or PrintTablePages, which lay out
 * on the page area from PageRect.
 */
#include "app/Printing.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSettings>

#include "document/TesselDoc.h"
#include "export/MeasurementTable.h"
#include "render/PrintGraph.h"
#include "render/PrintTable.h"

namespace {

// The paintable area in printer pixels, moved to the origin so page drawing starts at the
// painter's (0,0).
QRect PageRect(QPrinter& printer) {
  const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
  return QRect(0, 0, paint.width(), paint.height());
}

}  // namespace

void PrintGraphPages(QPrinter& printer, const QImage& snapshot) {
  QPainter painter(&printer);
  PrintGraph(painter, snapshot, PageRect(printer));
}

bool PrintTablePages(QPrinter& printer, const CTesselDoc& doc) {
  // A document that must be reprocessed yields no pages and false; PrintPane and PreviewPane
  // ignore the result.
  if (doc.needsReprocess) return false;
  const CMeasurementTable table = FillTable(doc);
  QSettings settings;
  settings.beginGroup("Settings");
  const QString face = settings.value("FontName", "Arial").toString();
  bool ok = false;
  // A stored size that is not a number, or is zero or negative, falls back to 120.
  int size = settings.value("FontSize", 120).toInt(&ok);
  if (!ok || size <= 0) size = 120;
  const QRect page = PageRect(printer);
  QPainter painter(&printer);
  CTablePrintSetup setup =
      SetUpTablePrint(face, size, printer.logicalDpiY(), page.height(), int(table.rows.size()), &printer);
  for (const CDataFile& f : doc.dataFiles)
    if (f.isUsed) setup.files << QString::fromStdString(f.fileName);
  setup.created = doc.createdTime;
  const int pages = TablePageCount(int(table.rows.size()), setup.rowsPerPage);
  // Pages count from 1, and newPage comes only between pages, so no blank page leads; zero pages
  // prints nothing.
  for (int p = 1; p <= pages; ++p) {
    if (p > 1) printer.newPage();
    PrintTablePage(painter, table, setup, p, page);
  }
  return true;
}

void PrintPane(QWidget* parent, QPrinter& printer, const CTesselDoc& doc, const QImage& snapshot, bool table) {
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  if (table)
    PrintTablePages(printer, doc);
  else
    PrintGraphPages(printer, snapshot);
}

void PreviewPane(QWidget* parent, QPrinter& printer, const CTesselDoc& doc, const QImage& snapshot, bool table) {
  QPrintPreviewDialog preview(&printer, parent);
  // The references stay valid because exec below is modal and returns before this function does.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&doc, &snapshot, table](QPrinter* p) {
    if (table)
      PrintTablePages(*p, doc);
    else
      PrintGraphPages(*p, snapshot);
  });
  preview.exec();
}

void SetUpPrinter(QWidget* parent, QPrinter& printer) {
  QPageSetupDialog dialog(&printer, parent);
  dialog.exec();
}
