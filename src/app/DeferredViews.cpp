/*
 * Runs view calls either at once or later on the user-interface thread. CViewCallQueue holds the
 * queued calls under a mutex. Each CDeferredPanel and CDeferredGraph method wraps one view call in
 * a lambda and hands it to Run. Queued calls run, in the order they were made, only when the
 * user-interface thread calls ApplyPending.
 */
#include "app/DeferredViews.h"

#include <QCoreApplication>
#include <QThread>

namespace {
// Also false when no application object exists yet, so calls made then are queued rather than run.
bool OnUiThread() { return QCoreApplication::instance() && QThread::currentThread() == qApp->thread(); }
}  // namespace

void CViewCallQueue::Run(std::function<void()> f) {
  if (OnUiThread()) {
    f();
    return;
  }
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(f));
}

int CViewCallQueue::ApplyPending() {
  Q_ASSERT(OnUiThread());
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(mutex_);
    // Swapping under the lock and running the calls afterwards lets workers keep queueing without
    // waiting; anything queued meanwhile waits for the next ApplyPending.
    calls.swap(pending_);
  }
  for (auto& call : calls) call();
  return int(calls.size());
}

int CViewCallQueue::PendingCount() const {
  std::lock_guard lock(mutex_);
  return int(pending_.size());
}

// Arguments are copied into the call: the worker's values may be gone when it runs.
void CDeferredPanel::RebuildTreeIcons() {
  // The lambda holds a copy of the panel_ function and calls it only when run, so it reaches
  // whatever panel that function returns at that moment.
  queue_.Run([p = panel_] { p().RebuildTreeIcons(); });
}
void CDeferredPanel::RebuildTree() {
  queue_.Run([p = panel_] { p().RebuildTree(); });
}
void CDeferredPanel::ResetSelection() {
  queue_.Run([p = panel_] { p().ResetSelection(); });
}
void CDeferredPanel::EnableButton(PanelButton button, bool enabled) {
  queue_.Run([p = panel_, button, enabled] { p().EnableButton(button, enabled); });
}
void CDeferredPanel::CollapseSections() {
  queue_.Run([p = panel_] { p().CollapseSections(); });
}
void CDeferredPanel::ShowSections() {
  queue_.Run([p = panel_] { p().ShowSections(); });
}
void CDeferredPanel::SetPowerRange(int low, int high) {
  queue_.Run([p = panel_, low, high] { p().SetPowerRange(low, high); });
}
void CDeferredPanel::SetResolution(char axis, double value, double minimum, double maximum,
                                   const std::string& unit) {
  queue_.Run([p = panel_, axis, value, minimum, maximum, unit] { p().SetResolution(axis, value, minimum, maximum, unit); });
}
void CDeferredPanel::ShowCoverageKind(int kind) {
  queue_.Run([p = panel_, kind] { p().ShowCoverageKind(kind); });
}
void CDeferredPanel::SetContourBounds(int low, int high) {
  queue_.Run([p = panel_, low, high] { p().SetContourBounds(low, high); });
}
void CDeferredPanel::SetContourRange(int low, int high) {
  queue_.Run([p = panel_, low, high] { p().SetContourRange(low, high); });
}
void CDeferredPanel::SetRadiusText(const std::string& text) {
  queue_.Run([p = panel_, text] { p().SetRadiusText(text); });
}
void CDeferredPanel::SetTransparency(int percent) {
  queue_.Run([p = panel_, percent] { p().SetTransparency(percent); });
}
void CDeferredPanel::ClearReliabilityResults() {
  queue_.Run([p = panel_] { p().ClearReliabilityResults(); });
}
void CDeferredPanel::UpdateCoverageControls() {
  queue_.Run([p = panel_] { p().UpdateCoverageControls(); });
}
void CDeferredPanel::Redraw() {
  queue_.Run([p = panel_] { p().Redraw(); });
}

void CDeferredGraph::ResetZoom() {
  queue_.Run([g = graph_] { g().ResetZoom(); });
}
void CDeferredGraph::ResetSelection() {
  queue_.Run([g = graph_] { g().ResetSelection(); });
}
void CDeferredGraph::Redraw() {
  queue_.Run([g = graph_] { g().Redraw(); });
}
