/*
 * Shows the document's measurement table, built by FillTable, as a read-only grid without row
 * numbers. Fill rebuilds every cell and every column width from scratch, so it can be called again
 * after the document changes.
 */
#include "views/table/TableView.h"

#include <QHeaderView>
#include <algorithm>

#include "document/TesselDoc.h"
#include "export/MeasurementTable.h"

CTableView::CTableView(CTesselDoc& doc, QWidget* parent) : QTableWidget(parent), doc_(doc) {
  setObjectName("tableView");
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->setVisible(false);
  Fill();
}

void CTableView::Fill() {
  const CMeasurementTable table = FillTable(doc_);
  clear();
  setColumnCount(int(table.columns.size()));
  setRowCount(int(table.rows.size()));
  QStringList headings;
  for (const CTableCell& c : table.columns) headings << QString::fromStdString(c.text);
  setHorizontalHeaderLabels(headings);
  auto alignment = [](int align) {
    return align == 0 ? Qt::AlignLeft | Qt::AlignVCenter
           : align == 1 ? Qt::AlignRight | Qt::AlignVCenter
                        : Qt::AlignCenter;
  };
  for (int r = 0; r < rowCount(); ++r) {
    const auto& row = table.rows[size_t(r)];
    // A row shorter than the heading list leaves its last cells empty.
    for (int c = 0; c < columnCount() && size_t(c) < row.size(); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(row[size_t(c)].text));
      item->setTextAlignment(alignment(row[size_t(c)].align));
      setItem(r, c, item);
    }
  }
  // Each column is as many "X" wide as its definition says, and wide enough for its
  // longest text (a longitude such as -114.09147 is wider than 8 "X" in some fonts); the
  // user may drag the dividers.
  const int charWidth = horizontalHeader()->fontMetrics().horizontalAdvance('X');
  const QFontMetrics cellMetrics(font());
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  for (int c = 0; c < columnCount(); ++c) {
    const std::string* longest = nullptr;
    for (const auto& row : table.rows)
      if (size_t(c) < row.size() && (!longest || row[size_t(c)].text.size() > longest->size()))
        longest = &row[size_t(c)].text;
    int width = table.columns[size_t(c)].widthChars * charWidth;
    if (longest)
      width = std::max(width, cellMetrics.horizontalAdvance(QString::fromStdString(*longest)) + charWidth);
    setColumnWidth(c, width);
    // The header items exist at this point because setHorizontalHeaderLabels created one per
    // column.
    horizontalHeaderItem(c)->setTextAlignment(Qt::AlignCenter);
  }
}
