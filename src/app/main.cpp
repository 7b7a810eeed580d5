#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/Icons.h"
#include "app/MainFrame.h"
#include "app/TesselApp.h"
#include "version/Version.h"

int main(int argc, char** argv) {
  // Answered before the window system is touched, so they work without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0) {
      ++i;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("veltrano %s\n", VeltranoVersionText().c_str());
      return 0;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(CTesselApp::CommandLineHelp(), stdout);
      return 0;
    }
  }
  CGuardedApplication app(argc, argv);
  CTesselApp::SetIdentity();
  // Desktops match the window to the installed desktop entry (and its icon) by this name.
  QGuiApplication::setDesktopFileName("com.kestrovan.veltrano");
  QApplication::setWindowIcon(ApplicationIcon());
  CTesselApp settings;
  settings.ReadSettings();

  // [WORKSPACE] opens a saved project (a path or a file URI). --screenshot FILE saves a
  // picture of the window once it is shown, then quits (works offscreen too; the install
  // test starts the installed program this way). --no-splash skips the splash.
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
