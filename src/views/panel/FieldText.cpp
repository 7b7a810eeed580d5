#include "views/panel/FieldText.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

// Watches one box: a text the program writes shows from its start, one the user types
// keeps the cursor where the typing is.
class CStartInView : public QObject {
 public:
  explicit CStartInView(QLineEdit* edit) : QObject(edit), edit_(edit) {
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this] {
      if (!typing_) edit_->setCursorPosition(0);
    });
    // Writing the text a box already holds changes nothing but puts the cursor at its end.
    connect(edit, &QLineEdit::cursorPositionChanged, this, [this](int, int position) {
      if (!typing_ && position != 0 && !edit_->hasFocus()) edit_->setCursorPosition(0);
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::InputMethod:
        // The text changes while this event is delivered; the flag ends with it.
        if (!typing_) {
          typing_ = true;
          QTimer::singleShot(0, this, [this] { typing_ = false; });
        }
        break;
      case QEvent::FocusOut:
        // A box being destroyed loses its focus after its line-edit part is gone.
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->setCursorPosition(0);
        break;
      default: break;
    }
    return false;
  }

 private:
  QLineEdit* edit_;
  bool typing_ = false;
};

}  // namespace

void KeepStartInView(QLineEdit* edit) {
  if (edit) new CStartInView(edit);
}
