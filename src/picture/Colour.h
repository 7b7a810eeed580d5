// Colours as the project stores them (COLORREF, 0x00BBGGRR) turned into Qt's.
#pragma once

#include <QColor>

#include "model/Records.h"

inline QColor QColorOf(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
