// Answers every modal window of the widget tests as it opens: records its title, lets the
// test act on it, then closes it (or leaves it to what the act did).
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>

// Answers a file dialog with path, as its Save or Open button would. A name box that has the
// focus keeps what the user typed, so the focus goes first.
inline void ChooseFile(QFileDialog* dialog, const QString& path) {
  if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
  dialog->selectFile(path);
  static_cast<QDialog*>(dialog)->accept();  // public in QDialog; the file dialog's own runs
}

class ModalAnswerer {
 public:
  // What follows the act: a plain close, Escape as a user would press it (then a close
  // if the window is still open), or nothing (the act answers the window itself).
  enum class Then { Close, Escape, Nothing };

  explicit ModalAnswerer(std::function<void(QWidget*)> act = {}, Then then = Then::Close) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this, then] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      ++seen;
      titles << modal->windowTitle();
      if (act_) act_(modal);
      if (then == Then::Nothing) return;
      if (then == Then::Escape) QTest::keyClick(modal, Qt::Key_Escape);
      if (modal->isVisible()) modal->close();
    });
    timer_.start(20);
  }
  int seen = 0;
  QStringList titles;

 private:
  std::function<void(QWidget*)> act_;
  QTimer timer_;
};
