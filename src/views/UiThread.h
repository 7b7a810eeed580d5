// Views belong to the user-interface thread: a worker reaches them only through the
// deferred calls of the UI services. Checked in debug and sanitizer builds.
#pragma once

#include <QThread>

#define VELTRANO_ASSERT_UI_THREAD(object) \
  Q_ASSERT_X(QThread::currentThread() == (object)->thread(), Q_FUNC_INFO, "a view was called from a worker thread")
