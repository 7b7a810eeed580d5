// Printing the measurement table: a title page with the survey files, then the rows under
// their headings, every page with a footer for the collector's signature, date and time.
#pragma once

#include <QFont>
#include <QRect>
#include <QStringList>
#include <ctime>

#include "export/MeasurementTable.h"

class QPainter;

struct CTablePrintSetup {
  QFont normal, small, large;  // large twice and small half the normal height
  int cw = 0, ch = 0;          // size of "X" in the normal font
  int rowsPerPage = 0;
  QStringList files;           // names of the used survey files
  std::time_t created = 0;     // the document's creation time
};

// The fonts from the settings' face and size (tenths of a point) for a printer of the
// given vertical resolution, the line size and the rows per page of a page that high.
CTablePrintSetup SetUpTablePrint(const QString& face, int sizeTenths, int dpiY, int pageHeight, int lineCount,
                                 QPaintDevice* device);
// 1 title page plus the table pages.
int TablePageCount(int rowCount, int rowsPerPage);
// Prints page 1.. (1 the title page) into the printable rectangle.
void PrintTablePage(QPainter& p, const CMeasurementTable& table, const CTablePrintSetup& setup, int page,
                    const QRect& printable);
