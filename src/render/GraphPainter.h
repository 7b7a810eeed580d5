// Paints the project into any QPainter target within the world window: the map (or the
// maps of a set), the combined coverage picture, the readings coloured by station and
// the station markers.
#pragma once

#include <QRectF>

class CTesselDoc;
class QPainter;

void PaintGraph(const CTesselDoc& doc, QPainter& painter, const QRectF& target);
