// UI services that ask nobody: questions get Yes, dialogs are cancelled, workers run at
// once on the calling thread and the views ignore what they are told. For benchmarks and
// programs that drive the document flows without a user.
#pragma once

#include "document/UiServices.h"

// The part every UI without windows shares: the control panel and the graph view are the
// services themselves and ignore what they are told, there is no title to set, and a
// project about to be replaced is not saved.
class CWindowlessUi : public IUiServices, public IControlPanel, public IGraphView {
 public:
  SaveChoice AskSaveChanges(const std::string&) override { return SaveChoice::Discard; }
  IControlPanel& ControlPanel() override { return *this; }
  IGraphView& GraphView() override { return *this; }
  void SetTitle(const std::string&) override {}
  void SetPathName(const std::string&, bool) override {}
  void UpdateAllViews() override {}
};

class CSilentUi : public CWindowlessUi {
 public:
  MsgAnswer ShowMessage(const std::string&, const std::string&, MsgIcon, MsgButtons) override {
    return MsgAnswer::Yes;
  }
  std::optional<CFileChoice> AskOpenFile(const std::string&, const std::string&) override { return {}; }
  std::optional<CFileChoice> AskSaveFile(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  bool RunDataFileDialog(CDataFilePicker&) override { return false; }
  bool RunProjectionFileDialog(CProjectionFilePicker&) override { return false; }
  std::optional<std::string> AskName(const std::string&) override { return {}; }
  using IUiServices::StartWorker;
  void StartWorker(std::function<int()> procedure) override { procedure(); }
  IProgress& PanelProgress() override { return progress_; }
  IProgress& GraphProgress() override { return progress_; }
  void Redraw() override {}
  void ResetSelection() override {}

 private:
  CNullProgress progress_;
};
