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

  // [WORKSPACE] opens a saved project. --screenshot FILE saves a picture of the window
  // once it is shown, then quits (used for the README; works offscreen too).
  QStringList args = app.arguments();
  QString screenshot;
  QString project;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--screenshot" && i + 1 < args.size())
      screenshot = args[++i];
    else
      project = args[i];
  }

  CMainFrame frame;
  // A project named on the command line is opened; otherwise the start-up request makes
  // an empty one. Either failing ends the program.
  bool started = project.isEmpty() ? frame.Document().OnNewDocument() : frame.Document().OpenDocument(project.toStdString());
  if (!started) return 1;
  frame.Document().projectStarted = 1;
  frame.UpdateAllViews();
  frame.show();
  if (!screenshot.isEmpty()) {
    QTimer::singleShot(500, &frame, [&] {
      bool saved = frame.grab().save(screenshot);
      app.exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
