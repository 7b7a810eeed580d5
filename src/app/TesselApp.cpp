/*
 * Gives the application its settings identity, reads the table's print-font settings with
 * fallbacks, picks the workspace from the command line and supplies the help text.
 * CGuardedApplication wraps every event dispatch so that an exception from a command ends in a
 * message box rather than ending the process.
 */
#include "app/TesselApp.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <exception>
#include <QSettings>
#include <QUrl>

void CTesselApp::SetIdentity() {
  QCoreApplication::setOrganizationName("Kestrovan");
  QCoreApplication::setApplicationName("Veltrano");
}

void CTesselApp::ReadSettings() {
  QSettings settings;
  settings.beginGroup("Settings");
  fontName = settings.value("FontName", "Arial").toString();
  bool ok = false;
  const int size = settings.value("FontSize", 120).toInt(&ok);
  // A stored value that is not a number, such as "12pt", falls back to 120, just as a missing key
  // does.
  fontSize = ok ? size : 120;
  const int family = settings.value("FontFamily", 34).toInt(&ok);
  // The value is cut to eight bits, so a stored 300 becomes 44.
  fontFamily = uint8_t(ok ? family : 34);
}

QString CTesselApp::ProjectArgument(const QStringList& arguments) {
  // Index 0, the program itself, is skipped. --screenshot skips its file name too, and the first
  // other argument is taken, even if it is an unknown option.
  for (int i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--screenshot" || arguments[i] == "--no-splash") {
      if (arguments[i] == "--screenshot") ++i;
      continue;
    }
    if (arguments[i].startsWith("file:", Qt::CaseInsensitive)) {
      QUrl url(arguments[i]);
      // "file://localhost/..." names this machine, as "file:///..." does.
      if (url.host().compare("localhost", Qt::CaseInsensitive) == 0) url.setHost({});
      // A file URL that names another host is not local, so the argument is returned as it was
      // given.
      if (url.isLocalFile()) return url.toLocalFile();
    }
    return arguments[i];
  }
  return {};
}

bool CGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    QMessageBox::critical(activeWindow(), "Veltrano Analyzer", QString("The command failed: ") + e.what());
  } catch (...) {
    QMessageBox::critical(activeWindow(), "Veltrano Analyzer", "The command failed: unknown error");
  }
  // After a caught exception the event counts as not handled, and the event loop carries on.
  return false;
}

const char* CTesselApp::CommandLineHelp() {
  return "Usage: veltrano [OPTION]... [WORKSPACE]\n"
         "Veltrano Analyzer: the desktop analysis tool for CW radio signal surveys.\n"
         "\n"
         "Opens WORKSPACE (a .vws file, given as a path or a file:// URI), or starts with an\n"
         "empty project.\n"
         "\n"
         "Options:\n"
         "  --no-splash          start without the splash picture\n"
         "  --screenshot FILE    save a picture of the window once it is shown, then quit\n"
         "                       (works without a display: QT_QPA_PLATFORM=offscreen)\n"
         "  --help               print this help and exit\n"
         "  --version            print the version and exit\n"
         "\n"
         "The batch program veltrano-cli does the same analyses without a window.\n";
}
