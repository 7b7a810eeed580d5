/*
 * Builds a captionless, modeless progress window with a status line, a 0–100 bar and a Cancel
 * button. SetPosition, SetText, Show and Hide can be called from a worker thread because each
 * hands its change to the user-interface thread through uithread::Post. Cancel and Escape only set
 * an atomic flag, which the work polls through IsCancelled and clears with ResetCancelled. Each
 * time the window is shown it is centred over the owner's top-level window.
 */
#include "app/ProgressDialog.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "views/UiThread.h"
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

CProgressDialog::CProgressDialog(QWidget* ownerWindow)
    : QDialog(ownerWindow, Qt::Dialog | Qt::FramelessWindowHint), ownerWindow_(ownerWindow) {
  setModal(false);
  setObjectName("progressDialog");
  auto* layout = new QVBoxLayout(this);
  statusText_ = new QLabel(this);
  statusText_->setObjectName("statusText");
  statusText_->setAlignment(Qt::AlignCenter);
  progressBar_ = new QProgressBar(this);
  progressBar_->setRange(0, 100);
  progressBar_->setTextVisible(false);
  auto* cancel = new QPushButton("Cancel", this);
  connect(cancel, &QPushButton::clicked, this, &CProgressDialog::reject);
  layout->addWidget(statusText_);
  layout->addWidget(progressBar_);
  layout->addWidget(cancel, 0, Qt::AlignHCenter);
  setFixedSize(430, 120);
  // Without a caption the window needs its own edge to stand out from the frame.
  setStyleSheet("QDialog#progressDialog { border: 1px solid #7a7f99; }");
}

template <class F>
void CProgressDialog::OnUiThread(F&& f) {
  uithread::Post(this, std::forward<F>(f));
}

void CProgressDialog::SetPosition(int percent) {
  // percent is captured by value because the lambda may run after this call has returned.
  OnUiThread([this, percent] { progressBar_->setValue(percent); });
}

void CProgressDialog::SetText(const std::string& text) {
  // The text is converted on the calling thread and the lambda keeps its own copy, so the caller's
  // string need not outlive the call.
  QString t = QString::fromStdString(text);
  OnUiThread([this, t] { statusText_->setText(t); });
}

void CProgressDialog::Show() {
  OnUiThread([this] { show(); });
}

void CProgressDialog::Hide() {
  OnUiThread([this] { hide(); });
}

void CProgressDialog::showEvent(QShowEvent* event) {
  if (ownerWindow_) {
    QRect owner = ownerWindow_->window()->geometry();
    // For an owner window at (0,0) sized 1400×900, its centre is (699,449). The dialog's own
    // 430×120 rect has its centre at (214,59), so the dialog moves to (485,390).
    move(owner.center() - rect().center());
  }
  QDialog::showEvent(event);
}

void CProgressDialog::reject() {
  // Cancel only asks the running work to stop; the work decides.
  cancelled_.store(true);
  // Hidden directly rather than posted, because reject is reached from the Cancel click or from
  // Escape, both on the user-interface thread.
  hide();
}
