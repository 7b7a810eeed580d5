#include "picture/Headless.h"

#include <QGuiApplication>
#include <clocale>

void EnsureHeadlessGui() {
  if (QCoreApplication::instance()) return;
  // No display is needed (nor wanted) for painting into images.
  static int argc = 3;
  static char name[] = "veltrano";
  static char option[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, option, platform, nullptr};
  // Start-up notes of the platform (no runtime folder and the like) mean nothing here.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
  qInstallMessageHandler(previous);
  // The application object takes the environment's locale; numbers in every text keep their '.'.
  std::setlocale(LC_NUMERIC, "C");
}
