// The modeless progress window with a Cancel button. Workers call it from their own
// thread: every change is handed to the user-interface thread, and the Cancel flag is atomic.
#pragma once

#include <QDialog>
#include <atomic>

#include "model/Feedback.h"

class QLabel;
class QProgressBar;

class CProgressDialog : public QDialog, public IProgress {
  Q_OBJECT
 public:
  explicit CProgressDialog(QWidget* ownerWindow);

  void SetPosition(int percent) override;
  void SetText(const std::string& text) override;
  void Show() override;
  void Hide() override;
  bool IsCancelled() const override { return cancelled_.load(); }
  void ResetCancelled() override { cancelled_.store(false); }

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;  // Escape counts as Cancel

 private:
  template <class F>
  void OnUiThread(F&& f);

  QWidget* ownerWindow_;
  QLabel* statusText_;
  QProgressBar* progressBar_;
  std::atomic<bool> cancelled_{false};
};
