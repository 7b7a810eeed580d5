#include <QApplication>
#include <QPixmap>
#include <QStringList>
#include <QTimer>

#include "app/MainFrame.h"
#include "document/TesselDoc.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Kestrovan");
  QCoreApplication::setApplicationName("Veltrano");

  // --screenshot FILE: save a picture of the window once it is shown, then quit
  // (used for the README; works with the offscreen platform too).
  QStringList args = app.arguments();
  QString screenshot;
  int at = int(args.indexOf("--screenshot"));
  if (at >= 0 && at + 1 < args.size()) screenshot = args[at + 1];

  CMainFrame frame;
  // The start-up new-document request: an empty project.
  if (!frame.Document().OnNewDocument()) return 1;
  frame.show();
  if (!screenshot.isEmpty()) {
    QTimer::singleShot(500, &frame, [&] {
      bool saved = frame.grab().save(screenshot);
      app.exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
