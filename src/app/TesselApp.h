// The application object: the per-user settings and the start-up of the main window.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <cstdint>

class CMainFrame;

class CTesselApp {
 public:
  // Face, size (tenths of a point) and pitch-and-family of the table's print fonts.
  QString fontName = "Arial";
  int32_t fontSize = 120;
  uint8_t fontFamily = 34;

  // Organisation "Kestrovan", application "Veltrano"; call before any settings are read.
  static void SetIdentity();
  // Reads section "Settings"; missing keys keep the defaults. Nothing is written back.
  void ReadSettings();
  // The workspace named on the command line (the first argument that is no option), as a
  // path or as a file URI (desktop launchers pass one).
  static QString ProjectArgument(const QStringList& arguments);
  // What --help prints.
  static const char* CommandLineHelp();
};

// The application object. An exception that escapes a slot or an event handler (a
// command on the user-interface thread) ends in a message instead of ending the
// process with the user's unsaved work.
class CGuardedApplication : public QApplication {
 public:
  CGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};
