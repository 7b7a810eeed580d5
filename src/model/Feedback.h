// How computations and readers talk back: messages, questions and progress.
// These are plain interfaces; the document routes them to the real user interface,
// the tests to scripted doubles.
#pragma once

#include <string>

enum class MsgIcon { None, Error, Information };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct CMessage {
  std::string text;
  std::string title;
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
};

class IFeedback {
 public:
  virtual ~IFeedback() = default;
  // A modal message box; returns the button pressed.
  virtual MsgAnswer ShowMessage(const std::string& text, const std::string& title, MsgIcon icon,
                                MsgButtons buttons = MsgButtons::Ok) = 0;
};

// Feedback that shows nothing: questions get their first answer (Yes / OK).
class CSilentFeedback : public IFeedback {
 public:
  MsgAnswer ShowMessage(const std::string&, const std::string&, MsgIcon, MsgButtons buttons) override {
    return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
  }
};

// The progress window a long run reports to (position 0-100, step text, Cancel).
class IProgress {
 public:
  virtual ~IProgress() = default;
  virtual void SetPosition(int percent) = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsCancelled() const = 0;
  virtual void ResetCancelled() = 0;
};

// Thrown by value when a cancellable run sees that the user pressed Cancel.
class CCancelException {
 public:
  virtual ~CCancelException() = default;
};

// A progress sink that shows nothing (batch runs without a terminal, quick computations).
class CNullProgress : public IProgress {
 public:
  void SetPosition(int) override {}
  void SetText(const std::string&) override {}
  void Show() override {}
  void Hide() override {}
  bool IsCancelled() const override { return false; }
  void ResetCancelled() override {}
};
