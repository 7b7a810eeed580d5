#include "app/TesselApp.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <exception>
#include <QSettings>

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
  fontSize = ok ? size : 120;
  const int family = settings.value("FontFamily", 34).toInt(&ok);
  fontFamily = uint8_t(ok ? family : 34);
}

QString CTesselApp::ProjectArgument(const QStringList& arguments) {
  for (int i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--screenshot" || arguments[i] == "--no-splash") {
      if (arguments[i] == "--screenshot") ++i;
      continue;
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
  return false;
}
