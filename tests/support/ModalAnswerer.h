// Answers every modal window of the widget tests as it opens: records its title, lets the
// test act on it, then closes it (or leaves it to what the act did).
#pragma once

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>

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
