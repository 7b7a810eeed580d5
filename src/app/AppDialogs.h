// The shell's small windows: the metric selection, the about box, the help browser and
// the start-up splash.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>

class QComboBox;

// Dialog 187 "Metric Selection": unit 0 "Feet" or 1 "Meter".
class CUnitDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CUnitDialog(QWidget* parent = nullptr);
  int unitIndex = 0;
  // Opens with the list on unitIndex; returns the unit selected when it was closed,
  // however it was closed.
  int Run();
  QComboBox* List() const { return list_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QComboBox* list_;
};

// Dialog 100 "About Veltrano Analyzer".
class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// The bundled help, shown in a browser window.
class CHelpWindow : public QDialog {
  Q_OBJECT
 public:
  explicit CHelpWindow(QWidget* parent = nullptr);
};

// The start-up picture, centred on its parent.
class CSplash {
 public:
  ~CSplash();
  void CreateSplash(QWidget* parent);
  void ShowSplash();
  void HideSplash();
  bool isVisible = false;
  QWidget* Window() const { return splashWindow_; }

 private:
  QWidget* parentWindow_ = nullptr;
  QPointer<QLabel> splashWindow_;
};
