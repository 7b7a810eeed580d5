/*
 * Prints the measurement table. SetUpTablePrint derives three fonts, the character cell size and
 * the rows per page from the printer. PrintTablePage is then called for pages 1 to TablePageCount.
 * Page 1 is a title page listing the file names; each later page prints the column headers under a
 * thick rule, followed by its share of rows. Every page ends with a footer holding the date and
 * time from s.created and a signature box.
 */
#include "render/PrintTable.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

Qt::Alignment AlignOf(int align) {
  // Alignment code 0 means left, 1 means right, and any other value centres.
  const Qt::Alignment h = align == 0 ? Qt::AlignLeft : align == 1 ? Qt::AlignRight : Qt::AlignHCenter;
  return h | Qt::AlignVCenter;
}

QString TimeText(std::time_t t, const char* format) {
  std::tm local{};
  // localtime_r fills the caller's local struct instead of a shared static one.
  localtime_r(&t, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace

CTablePrintSetup SetUpTablePrint(const QString& face, int sizeTenths, int dpiY, int pageHeight, int lineCount,
                                 QPaintDevice* device) {
  CTablePrintSetup s;
  // Tenths of a point to device pixels.
  const int height = std::max(1, sizeTenths * dpiY / 720);
  s.normal = QFont(face);
  s.normal.setPixelSize(height);
  s.small = QFont(face);
  s.small.setPixelSize(std::max(1, height / 2));
  s.large = QFont(face);
  s.large.setPixelSize(height * 2);
  const QFontMetrics m(s.normal, device);
  s.cw = std::max(1, m.horizontalAdvance('X'));
  s.ch = std::max(1, m.height());
  // Six lines are held back for the header and footer, so a page height of 6000 with ch 100 gives
  // 54 rows. A page too short for any rows falls back to putting all lines on one page.
  s.rowsPerPage = pageHeight / s.ch - 6;
  if (s.rowsPerPage <= 0) s.rowsPerPage = std::max(1, lineCount);
  return s;
}

int TablePageCount(int rowCount, int rowsPerPage) {
  if (rowsPerPage <= 0) return 1;
  // One title page plus the row pages, rounded up: 120 rows at 54 per page gives 1 + 3 = 4, and
  // zero rows gives just the title page.
  return 1 + (rowCount + rowsPerPage - 1) / rowsPerPage;
}

void PrintTablePage(QPainter& p, const CMeasurementTable& table, const CTablePrintSetup& s, int page,
                    const QRect& printable) {
  const int cw = s.cw;
  const int ch = s.ch;
  // The drawing area leaves 4 lines for the footer.
  const QRect area(printable.left(), printable.top(), printable.width(), printable.height() - 4 * ch);
  p.save();
  // The body is drawn in area coordinates, and the restore undoes this before the footer is drawn
  // in page coordinates.
  p.translate(area.topLeft());
  p.setPen(Qt::black);
  if (page == 1) {
    p.setFont(s.large);
    const int lineHeight = QFontMetrics(s.large, p.device()).height();
    int y = 2 * ch;
    for (const QString& name : s.files) {
      p.drawText(QRect(2 * cw, y, area.width() - 4 * cw, lineHeight), Qt::AlignHCenter | Qt::AlignTop, name);
      y += 2 * ch;
    }
    p.setFont(s.normal);
    p.drawText(QPoint(2 * cw, 5 * ch + QFontMetrics(s.normal, p.device()).ascent()), "Table printout.");
  } else {
    p.setFont(s.normal);
    int x = 0;
    for (const CTableCell& c : table.columns) {
      p.drawText(QRect(x, 0, c.widthChars * cw, ch), AlignOf(c.align), QString::fromStdString(c.text));
      x += c.widthChars * cw;
    }
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(0, ch + ch / 2, area.width(), ch + ch / 2);
    p.setPen(Qt::black);
    // Row pages start at page 2, so page n starts at row (n - 2) * rowsPerPage.
    const size_t first = size_t(page - 2) * size_t(std::max(1, s.rowsPerPage));
    int y = 2 * ch;
    for (size_t r = first; r < table.rows.size() && r < first + size_t(s.rowsPerPage); ++r) {
      x = 0;
      const auto& row = table.rows[r];
      // Cells beyond either the column count or the row's own length are skipped.
      for (size_t c = 0; c < table.columns.size() && c < row.size(); ++c) {
        const int w = table.columns[c].widthChars * cw;
        p.drawText(QRect(x, y, w, ch), AlignOf(row[c].align), QString::fromStdString(row[c].text));
        x += w;
      }
      y += ch;
    }
  }
  p.restore();

  // The footer: a frame, the signature box at its right end, the date and time boxes.
  const int top = area.bottom() + ch / 2;
  const int bottom = printable.bottom() - ch / 2;
  const int left = printable.left() + 2 * cw;
  const int right = printable.right() - 2 * cw;
  const int height = bottom - top;
  p.save();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
  // The signature box is twice the band's height wide and sits at the band's right end.
  const QRect signature(QPoint(right - 2 * height, top), QPoint(right, bottom));
  p.drawRect(signature);
  p.setFont(s.small);
  p.drawText(signature.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, "Data collected by:");
  // The date and time boxes fill the lower two thirds of the band, 17 and 14 characters wide,
  // sharing an edge.
  const int boxTop = top + height / 3;
  const QRect date(QPoint(left, boxTop), QPoint(left + 17 * cw, bottom));
  const QRect time(QPoint(date.right(), boxTop), QPoint(date.right() + 14 * cw, bottom));
  p.drawRect(date);
  p.drawRect(time);
  p.drawText(date.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, "Date:");
  p.drawText(time.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, "Time:");
  p.setFont(s.normal);
  // The values start 4 characters in, which clears the small "Date:" and "Time:" labels.
  p.drawText(date.adjusted(4 * cw, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, TimeText(s.created, "%m/%d/%Y"));
  p.drawText(time.adjusted(4 * cw, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, TimeText(s.created, "%I:%M %p"));
  p.restore();
}
