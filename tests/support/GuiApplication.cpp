/*
 * Creates one lasting Qt application if none exists, offscreen unless QT_QPA_PLATFORM is set; argc
 * and argv are static to outlive it.
 */
#include "support/GuiApplication.h"

#include <QGuiApplication>

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}
