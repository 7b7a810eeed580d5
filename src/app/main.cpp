#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "app/Icons.h"
#include "app/MainFrame.h"
#include "app/TesselApp.h"

int main(int argc, char** argv) {
  CGuardedApplication app(argc, argv);
  CTesselApp::SetIdentity();
  QApplication::setWindowIcon(ApplicationIcon());
  CTesselApp settings;
  settings.ReadSettings();

  // [WORKSPACE] opens a saved project. --screenshot FILE saves a picture of the window
  // once it is shown, then quits (works offscreen too). --no-splash skips the splash.
  const QStringList args = app.arguments();
  QString screenshot;
  const int shot = int(args.indexOf("--screenshot"));
  if (shot >= 0 && shot + 1 < args.size()) screenshot = args[shot + 1];
  const bool splash = !args.contains("--no-splash") && screenshot.isEmpty();

  CMainFrame frame;
  if (splash) frame.ShowSplashFor(4000);
  frame.StartProject(CTesselApp::ProjectArgument(args));
  frame.show();
  if (!screenshot.isEmpty()) {
    QTimer::singleShot(800, &frame, [&] {
      const bool saved = frame.grab().save(screenshot);
      app.exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
