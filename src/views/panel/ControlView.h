// The left pane: the control panel. Collapsible sections of custom controls, the
// base-station tree and the clustering form, laid out from the document on every pass.
// The panel keeps no project data: every pass reads the document.
#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QVector>
#include <QWidget>

#include "document/UiServices.h"
#include "views/UiThread.h"
#include "views/panel/PanelLayout.h"

class CTesselDoc;
class CRangeControl;
class CResolutionControl;
class CImageTextButton;
class CBitCheckButton;
class CApTreeCtrl;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTreeWidgetItem;

class CControlView : public QWidget, public IControlPanel {
  Q_OBJECT
 public:
  CControlView(CTesselDoc& doc, QWidget* parent = nullptr);

  // While a worker runs the panel must not read the document.
  void SetDocumentBusy(bool busy);

  // IControlPanel (called from any thread; work is handed to the UI thread).
  void RebuildTreeIcons() override;
  void RebuildTree() override;
  void ResetSelection() override;
  void EnableButton(PanelButton button, bool enabled) override;
  void CollapseSections() override;
  void ShowSections() override;
  void SetPowerRange(int low, int high) override;
  void SetResolution(char axis, double value, double minimum, double maximum, const std::string& unit) override;
  void SetContourBounds(int low, int high) override;
  void SetContourRange(int low, int high) override;
  void SetTransparency(int percent) override;
  void SetRadiusText(const std::string& text) override;
  void ClearReliabilityResults() override;
  void UpdateCoverageControls() override;
  void Redraw() override;

  // The child control of an id (tests and the frame reach controls by id).
  QWidget* Control(int id) const { return controls_.value(id); }
  template <class T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  CApTreeCtrl& Tree() const { return *tree_; }
  // The tree's icon list: 0 white, 1 the dot colour, i + 2 station i.
  const QVector<QPixmap>& TreeIcons() const { return icons_; }
  // Recolours one icon (index beyond the list: nothing).
  void SetIconColour(int index, unsigned colour);
  void RefreshTreeIcons();

  // Layout state.
  bool ScrollBarShown() const { return scrollBarShown_; }
  int ScrollPos() const { return scrollPos_; }
  int ScrollOffset() const { return scrollOffset_; }
  int ContentHeight() const { return contentHeight_; }
  // The labels painted by the last pass, in order.
  QStringList PaintedLabels() const;
  // Scroll by lines (+/-), pages (+/-2) or to the ends (top -3, bottom +3).
  void Scroll(int how);

  // Commands of the panel's controls, routed here by id (menu commands are not the
  // panel's: it answers false so the frame offers them on).
  bool OnCommand(int id);

 public slots:
  void RefreshFromDocument();

 signals:
  // The station's plots were asked for from the tree's context menu.
  void stationAnalysisRequested(int station);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The tree highlights the station the clustering form edits.
  void HighlightEditedStation();
  using Label = CPanelLayout::Label;

  template <class F>
  void OnUiThread(F&& f) {
    uithread::Post(this, std::forward<F>(f));
  }
  void CreateControls();
  CBitCheckButton* AddCheck(int id, const QString& caption, int glyph);
  QLineEdit* AddEdit(int id, bool readOnly);
  void LayoutPass();
  // The controls' checks, texts and colours for what the pass shows.
  void ShowDocumentState(const CPanelLayout& layout);
  void SetHeaderPictures(int id, bool open);
  void FillForm(int station);
  void FillTree();
  void OnRange(int id, int low, int high);
  void OnResolution(int id, double value);
  void OnTree(int id, int code, QTreeWidgetItem* item);
  int CheckOf(int id) const;
  void Relayout();

  CTesselDoc& doc_;
  QHash<int, QWidget*> controls_;
  CApTreeCtrl* tree_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  QFont labelFont_;
  QFont titleFont_;
  QFont editFont_;
  QVector<QPixmap> icons_;
  QImage starMask_;
  QImage dotMask_;

  QVector<Label> labels_;
  QVector<QLine> lines_;
  QVector<QPair<QRect, QColor>> fills_;
  QColor background_;

  bool scrollBarShown_ = false;
  int scrollPos_ = 0;
  int scrollOffset_ = 0;
  int contentHeight_ = 0;
  bool busy_ = false;
  bool inLayout_ = false;
  // What the clustering form's boxes were last filled from; they are refilled only when
  // this changes, so text typed before "Input" stays.
  QString formSource_;
  QString formHeight_;  // the stored height the height box was filled from
};
