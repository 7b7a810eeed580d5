// Views belong to the user-interface thread: a worker reaches them only through the
// deferred calls of the UI services. Checked in debug and sanitizer builds.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#define VELTRANO_ASSERT_UI_THREAD(object) \
  Q_ASSERT_X(QThread::currentThread() == (object)->thread(), Q_FUNC_INFO, "a view was called from a worker thread")

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

// Calls handed from one thread to another. Qt orders a queued call after everything the
// posting thread did, through the locks of its event queue; a Qt not built for
// ThreadSanitizer hides those locks from it, so the handoffs are declared to it here: a
// post releases, and the receiving thread acquires before it dispatches any event. Outside
// ThreadSanitizer builds these cost nothing.
namespace uithread {

inline char handoff;

inline void Released() {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(&handoff);
#endif
}

inline void Acquired() {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(&handoff);
#endif
}

// A call posted to the UI thread. The worker builds it whole, then declares the handoff,
// then posts it: everything the UI thread reads of it was written before the release
// (a queued invokeMethod builds its call object after any release we could make).
class CCallEvent : public QEvent {
 public:
  static QEvent::Type Kind() {
    static const QEvent::Type kind = QEvent::Type(QEvent::registerEventType());
    return kind;
  }
  CCallEvent(QObject* receiver, std::function<void()> call)
      : QEvent(Kind()), receiver_(receiver), call_(std::move(call)) {}
  QPointer<QObject> receiver_;  // a call whose receiver is gone is dropped unrun
  std::function<void()> call_;
};

// Runs the posted calls on the thread it lives in.
class CCallDispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    Acquired();
    if (e->type() != CCallEvent::Kind()) return QObject::event(e);
    auto* call = static_cast<CCallEvent*>(e);
    if (call->receiver_) call->call_();
    return true;
  }
};

inline QObject* dispatcher = nullptr;

// Set up on the UI thread before any worker starts: the dispatcher of posted calls and,
// under ThreadSanitizer, the acquire before every event (a worker's end reaches the UI
// thread as Qt's own queued signal).
inline void WatchHandoffs() {
  if (!dispatcher) {
    dispatcher = new CCallDispatcher;
    dispatcher->moveToThread(qApp->thread());
  }
#if defined(__SANITIZE_THREAD__)
  struct CAcquireBeforeEvents : QObject {
    bool eventFilter(QObject*, QEvent*) override {
      Acquired();
      return false;
    }
  };
  static QObject* const filter = [] {
    auto* f = new CAcquireBeforeEvents;
    qApp->installEventFilter(f);
    return f;
  }();
  (void)filter;
#endif
}

// Runs f on the thread of receiver: at once when already there, else later, queued.
template <class F>
void Post(QObject* receiver, F&& f) {
  if (QThread::currentThread() == receiver->thread()) {
    f();
    return;
  }
  if (!dispatcher || dispatcher->thread() != receiver->thread()) {
    Released();
    QMetaObject::invokeMethod(receiver, std::forward<F>(f), Qt::QueuedConnection);
    return;
  }
  auto* call = new CCallEvent(receiver, std::function<void()>(std::forward<F>(f)));
  Released();
  QCoreApplication::postEvent(dispatcher, call);
}

// Runs f on the thread of receiver and waits for its result. Not a blocking queued
// connection: that frees its call on the waiting thread after the receiver used it, a
// handoff that cannot be declared. A call dropped unrun (its receiver gone) still ends the
// wait: its promise is destroyed with it.
template <class F>
auto Call(QObject* receiver, F&& f) -> decltype(f()) {
  if (QThread::currentThread() == receiver->thread()) return f();
  using R = decltype(f());
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::conditional_t<std::is_void_v<R>, char, R> result{};
  Post(receiver, [&f, &result, done] {
    if constexpr (std::is_void_v<R>)
      f();
    else
      result = f();
    Released();
    done->set_value();
  });
  finished.wait();
  Acquired();
  if constexpr (!std::is_void_v<R>) return result;
}

}  // namespace uithread
