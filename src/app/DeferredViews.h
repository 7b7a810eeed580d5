// The control panel and graph as a worker sees them. A worker owns the document while
// it runs and the views read the document when they refresh, so nothing of a view may
// run beside it: calls from the user-interface thread go straight through, calls from
// a worker are kept in order and carried out on the user-interface thread once the
// worker has ended (compute, then apply).
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "document/UiServices.h"

class CViewCallQueue {
 public:
  // Runs f now on the user-interface thread, or keeps it when called from a worker.
  void Run(std::function<void()> f);
  // Carries out, on the user-interface thread, what workers asked for; returns how many.
  int ApplyPending();
  int PendingCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

// The real view is looked up when a call is carried out: the right pane may have
// changed since the call was made.
class CDeferredPanel : public IControlPanel {
 public:
  CDeferredPanel(CViewCallQueue& queue, std::function<IControlPanel&()> panel) : queue_(queue), panel_(panel) {}
  void RebuildTreeIcons() override;
  void RebuildTree() override;
  void ResetSelection() override;
  void EnableButton(PanelButton button, bool enabled) override;
  void CollapseSections() override;
  void ShowSections() override;
  void SetPowerRange(int low, int high) override;
  void SetResolution(char axis, double value, double minimum, double maximum, const std::string& unit) override;
  void ShowCoverageKind(int kind) override;
  void SetContourBounds(int low, int high) override;
  void SetContourRange(int low, int high) override;
  void SetRadiusText(const std::string& text) override;
  void SetTransparency(int percent) override;
  void ClearReliabilityResults() override;
  void UpdateCoverageControls() override;
  void Redraw() override;

 private:
  CViewCallQueue& queue_;
  std::function<IControlPanel&()> panel_;
};

class CDeferredGraph : public IGraphView {
 public:
  CDeferredGraph(CViewCallQueue& queue, std::function<IGraphView&()> graph) : queue_(queue), graph_(graph) {}
  void ResetZoom() override;
  void ResetSelection() override;
  void Redraw() override;

 private:
  CViewCallQueue& queue_;
  std::function<IGraphView&()> graph_;
};
