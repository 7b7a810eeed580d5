// Printing the graph: the last painted picture (the document's snapshot) fitted to the page.
#pragma once

#include <QImage>
#include <QRect>

class QPainter;

// Where the picture goes on a page of the size: 10 pixels from the top, as large as the
// page allows less 20 pixels, centred when the page's height is what limits it.
QRect PrintPictureRect(const QSize& snapshot, const QSize& page);
// Draws the snapshot into that rectangle of the page and a frame around it with the
// painter's current pen. Nothing is printed for an empty snapshot.
void PrintGraph(QPainter& printer, const QImage& snapshot, const QRect& page);
