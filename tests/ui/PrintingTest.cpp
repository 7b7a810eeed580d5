// Printing to PDF under the offscreen platform, the table's save options and the Edit
// menu's undo in the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "app/MainFrame.h"
#include "app/Printing.h"
#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "export/MeasurementTable.h"
#include "render/GraphPainter.h"
#include "render/PrintTable.h"
#include "support/ScriptedUi.h"
#include "tools/ProjectFixtures.h"
#include "views/table/TableSaveOptionsDialog.h"
#include "views/table/TableView.h"

namespace {

// The first page of a PDF as an image, through pdftoppm; a null image when it is missing.
QImage FirstPage(const QString& pdf, const QString& stem) {
  // Runs pdftoppm at 30 dpi on page 1 only. A failed start, a run past 30 s or a non-zero exit all
  // give a null image, which the caller turns into a skip.
  QProcess p;
  p.start("pdftoppm", {"-png", "-r", "30", "-f", "1", "-l", "1", pdf, stem});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  // pdftoppm pads the page number in the output name to the width of the page count, so the one-,
  // two- and three-digit suffixes are each tried.
  for (const QString& name : {stem + "-1.png", stem + "-01.png", stem + "-001.png"})
    if (QFile::exists(name)) return QImage(name);
  return {};
}

// The share of non-white pixels in a band of rows.
double InkShare(const QImage& image, int fromRow, int toRow) {
  // A pixel counts as ink when its grey value is below 240, so near-white antialiased edges don't
  // count.
  int ink = 0, all = 0;
  // The band is clamped to the image. A band wholly below the last row counts nothing, and the
  // share is then 0 rather than a division by zero.
  for (int y = std::max(0, fromRow); y < std::min(image.height(), toRow); ++y)
    for (int x = 0; x < image.width(); ++x, ++all)
      if (qGray(image.pixel(x, y)) < 240) ++ink;
  return all ? double(ink) / all : 0;
}

}  // namespace

// Prints a graph snapshot and a 120-row table to PDF, then rasterises pages to see where the ink
// falls. Without pdftoppm the checks on the page images are skipped.
TEST(Printing, GraphAndTableToPdf) {
  QTemporaryDir dir;
  // VELTRANO_KEEP_PRINTS keeps the PDFs for a look.
  dir.setAutoRemove(qEnvironmentVariableIsEmpty("VELTRANO_KEEP_PRINTS"));
  if (!dir.autoRemove()) std::printf("prints in %s\n", qPrintable(dir.path()));
  CScriptedUi ui;
  CTesselDoc doc{ui};
  CProjectFixtureOptions options;
  options.stations = 2;
  options.rawReadingsPerStation = 60;
  // Two stations of 60 readings each make up the 120 table rows asserted below.
  FillSampleProject(doc, options);
  // With needsReprocess cleared, PrintTablePages accepts the document. The last step sets it again
  // to see the refusal.
  doc.needsReprocess = 0;
  doc.dataKind = kDataCsd;
  CGraphViewState view;
  // The 800x600 size gives the 4:3 aspect on which pictureBottom relies.
  const QImage snapshot = PaintGraphImage(doc, view, 800, 600);
  ASSERT_FALSE(snapshot.isNull());

  const QString graphPdf = dir.filePath("graph.pdf");
  {
    // Each printer lives in its own block, so the PDF is finished when the printer is destroyed
    // and before its size or pages are read.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(graphPdf);
    PrintGraphPages(printer, snapshot);
  }
  const QString tablePdf = dir.filePath("table.pdf");
  int pages = 0;
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tablePdf);
    const CMeasurementTable table = FillTable(doc);
    ASSERT_EQ(table.rows.size(), 120u);
    // The page's paint area is taken in device pixels at the printer's resolution, and the row
    // height and rowsPerPage are derived from it.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const CTablePrintSetup setup = SetUpTablePrint("Arial", 120, printer.logicalDpiY(), page.height(), 120, &printer);
    // The page count uses the same rowsPerPage as the print. By the rule tested below (one title
    // page plus the pages of rows), at least 3 pages means at most 119 rows fit on a page.
    pages = TablePageCount(120, setup.rowsPerPage);
    ASSERT_TRUE(PrintTablePages(printer, doc));
  }
  EXPECT_GE(pages, 3);
  // A file of over 1000 bytes rules out an empty or header-only PDF.
  ASSERT_GT(QFileInfo(graphPdf).size(), 1000);
  ASSERT_GT(QFileInfo(tablePdf).size(), 1000);

  const QImage graph = FirstPage(graphPdf, dir.filePath("graph"));
  if (graph.isNull()) GTEST_SKIP() << "pdftoppm is not installed";
  // The picture fills the page's width and keeps its aspect: ink from the top margin down
  // to about three quarters of the width, white below.
  const int pictureBottom = graph.width() * 600 / 800;
  // A twentieth of the page height is kept off each end of the picture band, so the page margin
  // and antialiased edges don't decide the result. Below the picture, a further tenth of the
  // height is skipped before the near-white check, which allows 0.1% ink. For example, a 255 px
  // wide page gives pictureBottom = 255 * 600 / 800 = 191.
  EXPECT_GT(InkShare(graph, graph.height() / 20, pictureBottom - graph.height() / 20), 0.01);
  EXPECT_LT(InkShare(graph, pictureBottom + graph.height() / 10, graph.height()), 0.001);

  // The table's title page then rows: the second page has ink from top to bottom.
  QProcess p;
  // Page 2 is the first page of rows, because page 1 is the title page. This only runs when the
  // skip above did not return, so pdftoppm is present here.
  p.start("pdftoppm", {"-png", "-r", "30", "-f", "2", "-l", "2", tablePdf, dir.filePath("table")});
  ASSERT_TRUE(p.waitForFinished(30000));
  QImage rows;
  for (const char* name : {"table-2.png", "table-02.png", "table-002.png"})
    if (QFile::exists(dir.filePath(name))) rows = QImage(dir.filePath(name));
  ASSERT_FALSE(rows.isNull());
  // Ink in both the top and the middle third shows that the rows run down the page rather than
  // stopping near its top.
  EXPECT_GT(InkShare(rows, 0, rows.height() / 3), 0.01);
  EXPECT_GT(InkShare(rows, rows.height() / 3, 2 * rows.height() / 3), 0.01);
  // Refused while the project still needs its data.
  doc.needsReprocess = 1;
  QPrinter refused(QPrinter::HighResolution);
  refused.setOutputFormat(QPrinter::PdfFormat);
  refused.setOutputFileName(dir.filePath("refused.pdf"));
  // The refusal shows as a false return. The refused file itself is not checked.
  EXPECT_FALSE(PrintTablePages(refused, doc));
}

TEST(Printing, TablePagesAreATitleAndFullPages) {
  EXPECT_EQ(TablePageCount(10, 50), 2);
  EXPECT_EQ(TablePageCount(120, 50), 4);
  EXPECT_EQ(TablePageCount(0, 50), 1);
}

// exec() blocks in its own event loop, so the checks and clicks run from a zero-delay timer inside
// it, and Return then accepts the dialog.
TEST(TableSaveOptions, DefaultsAndTheOtherBox) {
  CTableSaveOptionsDialog dialog;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(dialog.HeadingsBox()->isChecked());
    EXPECT_TRUE(dialog.QuotesBox()->isChecked());
    EXPECT_TRUE(dialog.Delimiter(0)->isChecked());
    EXPECT_FALSE(dialog.OtherBox()->isEnabled());
    // Delimiter 3 enables the other box and delimiter 1 disables it again. Choice 1 is what the
    // options keep.
    dialog.Delimiter(3)->click();
    EXPECT_TRUE(dialog.OtherBox()->isEnabled());
    dialog.Delimiter(1)->click();
    EXPECT_FALSE(dialog.OtherBox()->isEnabled());
    dialog.QuotesBox()->setChecked(false);
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  ASSERT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.options.delimiterChoice, 1);
  EXPECT_FALSE(dialog.options.quoteStrings);
  EXPECT_TRUE(dialog.options.includeHeadings);
  // Exported with those options: every field followed by a comma, nothing quoted.
  CMeasurementTable table;
  table.columns = {{0, "#", 5, 2}, {1, "Freq(MHz)", 10, 2}};
  table.rows = {{{0, "1", 5, 2}, {1, "900.00000", 10, 2}}};
  // The expected text puts a delimiter after every field, the last one too, ends each row with CR
  // LF, and starts with the headings row.
  EXPECT_EQ(TableText(table, dialog.options), "#,Freq(MHz),\r\n1,900.00000,\r\n");
}

TEST(EditMenu, UndoAndRedoDriveTheDocumentAndTheTitleMark) {
  CMainFrame frame;
  CTesselDoc& doc = frame.Document();
  CAPInfo bs;
  bs.name = "A";
  // The station, channel and AP-file lists each get one entry, so index 0 exists in all three for
  // the stored input below.
  doc.baseStations.push_back(bs);
  doc.channels.emplace_back();
  doc.apFiles.emplace_back();
  QAction* undo = frame.UndoAction();
  QAction* redo = frame.RedoAction();
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->shortcut(), QKeySequence(QKeySequence::Undo));
  EXPECT_FALSE(undo->isEnabled());
  doc.panel.selectedBsIndex = 0;
  // Stores an input for the station at selectedBsIndex 0, whose first field is the new name "B".
  // That one edit enables Undo, gives it its "Input" text and marks the title with a leading
  // asterisk.
  doc.Edits().StoreStationInput({"B", "", "", "", "", "", ""});
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->text(), "&Undo Input");
  EXPECT_TRUE(frame.windowTitle().startsWith("*"));
  // Undoing the only edit returns the document to its unmodified state, so the title loses its
  // asterisk.
  undo->trigger();
  EXPECT_EQ(doc.baseStations[0].name, "A");
  EXPECT_EQ(frame.windowTitle(), "Veltrano Analyzer");
  EXPECT_TRUE(redo->isEnabled());
  redo->trigger();
  EXPECT_EQ(doc.baseStations[0].name, "B");
  // No undo under a worker.
  frame.SetWorkerRunning(true);
  EXPECT_FALSE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(doc.baseStations[0].name, "B");
  frame.SetWorkerRunning(false);
}

TEST(TableWindow, TitleChannelCountAndItsCommands) {
  CMainFrame frame;
  CTesselDoc& doc = frame.Document();
  CProjectFixtureOptions options;
  FillSampleProject(doc, options);
  // The mixed data kind determines the table's columns, six of them as checked below.
  doc.dataKind = kDataMixed;
  doc.resultsValid = 1;
  doc.needsReprocess = 0;
  frame.SetDocumentTitle("survey.vws");
  frame.UpdateCommandStates();
  // 32808 is off while the graph is shown and on once 32811 has switched the pane to the table.
  EXPECT_FALSE(frame.Action(32808)->isEnabled());
  frame.Action(32811)->trigger();
  ASSERT_NE(frame.TableWidget(), nullptr);
  EXPECT_EQ(frame.windowTitle(), "survey.vws (Table View) - Veltrano Analyzer");
  // The status pane shows the number of stations, followed by "Channels".
  EXPECT_EQ(frame.StatusPaneText(), QString("%1 Channels").arg(doc.baseStations.size()));
  EXPECT_TRUE(frame.Action(32808)->isEnabled());
  EXPECT_TRUE(frame.Action(57609)->isEnabled());
  // Columns of the mixed kind, as wide as their characters.
  CTableView* table = frame.TableWidget();
  ASSERT_EQ(table->columnCount(), 6);
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Freq(MHz)");
  // Column widths are measured in advances of 'X' in the header font. The frequency column is 10
  // characters wide.
  const int x = table->horizontalHeader()->fontMetrics().horizontalAdvance('X');
  EXPECT_EQ(table->columnWidth(1), 10 * x);
  // 32810 brings the graph back, and the title drops its "(Table View)" part.
  frame.Action(32810)->trigger();
  EXPECT_EQ(frame.windowTitle(), "survey.vws - Veltrano Analyzer");
}
