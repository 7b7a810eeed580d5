// Printing and print preview of the right pane: the graph's last picture, or the table.
#pragma once

class CTesselDoc;
class QPrinter;
class QImage;
class QWidget;

// The graph's snapshot fitted to the printer's page.
void PrintGraphPages(QPrinter& printer, const QImage& snapshot);
// The table: a title page and the rows; false (nothing printed) while the project still
// needs its data files.
bool PrintTablePages(QPrinter& printer, const CTesselDoc& doc);
// The print dialog then the printout; the preview window; the page setup.
void PrintPane(QWidget* parent, QPrinter& printer, const CTesselDoc& doc, const QImage& snapshot, bool table);
void PreviewPane(QWidget* parent, QPrinter& printer, const CTesselDoc& doc, const QImage& snapshot, bool table);
void SetUpPrinter(QWidget* parent, QPrinter& printer);
