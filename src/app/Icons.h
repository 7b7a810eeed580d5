// The application's own pictures, painted in code: toolbar buttons, the program icon
// and the splash logo.
#pragma once

#include <QIcon>
#include <QPixmap>

// The toolbar picture of a command id (an empty icon for ids without one).
QIcon CommandIcon(int id);
// The program icon.
QIcon ApplicationIcon();
// The splash logo, 217 x 189.
QPixmap SplashLogo();
