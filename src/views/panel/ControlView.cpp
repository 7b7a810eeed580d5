/*
 * The left control panel: every control is created once, hidden, and stored in controls_ under a
 * numeric id, and each layout pass asks LayOutPanel where each id goes given the document and
 * measured font and control sizes. Relayout repeats passes until the content height and scroll-bar
 * state settle, and does nothing while the document is busy. Scrolling is kept as a position from
 * 0 to 1000 that maps onto a pixel offset over the overflow. ShowDocumentState copies document
 * flags into check states and read-only boxes on every pass, while FillForm refills the clustering
 * form only when the shown station's values change. The panel-interface setters queue their widget
 * changes through OnUiThread.
 */
#include "views/panel/ControlView.h"
#include "views/UiThread.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "model/NumberText.h"
#include "model/Transparency.h"
#include "picture/Colour.h"
#include "views/panel/ApTreeCtrl.h"
#include "views/panel/FieldText.h"
#include "views/panel/PanelButtons.h"
#include "views/panel/PanelLayout.h"
#include "views/panel/PanelPictures.h"
#include "views/panel/RangeControl.h"
#include "views/panel/ResolutionControl.h"

namespace {

using PanelPictures::Glyph;

// Used for painted labels and header captions; the power label's style sheet repeats the same
// colour.
const QColor kLabelColour(20, 20, 200);
const QColor kGreenArrow(40, 200, 60);

}  // namespace

// Controls must exist before RebuildTreeIcons runs, since it works on the tree built in
// CreateControls.
CControlView::CControlView(CTesselDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setObjectName("controlView");
  setMinimumWidth(kPanelDesignWidth);
  labelFont_ = QFont("Arial");
  labelFont_.setPointSize(9);
  titleFont_ = QFont("Arial");
  titleFont_.setPointSize(12);
  editFont_ = QFont();
  editFont_.setPixelSize(12);
  starMask_ = PanelPictures::StarMask();
  dotMask_ = PanelPictures::DotMask();
  CreateControls();
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  // The bar's value is a per-mille fraction of the overflow, not a pixel count.
  scrollBar_->setRange(0, 1000);
  scrollBar_->hide();
  // Bar actions map onto Scroll codes: 1 for a line, 2 for a page and 3 for an end, negative for
  // upward.
  connect(scrollBar_, &QScrollBar::actionTriggered, this, [this](int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: Scroll(1); break;
      case QAbstractSlider::SliderSingleStepSub: Scroll(-1); break;
      case QAbstractSlider::SliderPageStepAdd: Scroll(2); break;
      case QAbstractSlider::SliderPageStepSub: Scroll(-2); break;
      case QAbstractSlider::SliderToMinimum: Scroll(-3); break;
      case QAbstractSlider::SliderToMaximum: Scroll(3); break;
      default: break;
    }
  });
  connect(scrollBar_, &QScrollBar::sliderMoved, this, [this](int pos) {
    scrollPos_ = pos;
    const int overflow = contentHeight_ - height();
    // With 500 pixels of overflow and position 400, the content moves up by 500 * 400 / 1000 = 200
    // pixels; no overflow leaves the offset as it was.
    if (overflow > 0) scrollOffset_ = -int(qint64(overflow) * scrollPos_ / 1000);
    Relayout();
  });
  RebuildTreeIcons();
}

// Check buttons toggle themselves and forward their id to OnCommand; they stay hidden until a
// layout pass places them.
CBitCheckButton* CControlView::AddCheck(int id, const QString& caption, int glyph) {
  auto* button = new CBitCheckButton(id, caption, this);
  button->SetBitmap(PanelPictures::CheckStrip(Glyph(glyph)));
  button->autoToggle = true;
  button->hide();
  connect(button, &CBitCheckButton::clicked, this, [this](int cid) { OnCommand(cid); });
  controls_.insert(id, button);
  return button;
}

// Edit boxes get no text or content margins so they fit the tight rows the layout gives them.
QLineEdit* CControlView::AddEdit(int id, bool readOnly) {
  auto* edit = new QLineEdit(this);
  edit->setReadOnly(readOnly);
  edit->setFont(editFont_);
  edit->setTextMargins(0, 0, 0, 0);
  edit->setContentsMargins(0, 0, 0, 0);
  KeepStartInView(edit);
  edit->hide();
  controls_.insert(id, edit);
  return edit;
}

// Control ids are the keys LayOutPanel uses, so an id changed here must change there too. Helpers
// below all create hidden controls and connect them back to OnCommand, OnRange, OnResolution or
// OnTree.
void CControlView::CreateControls() {
  auto header = [&](int id, const QString& caption) {
    auto* b = new CImageTextButton(id, this);
    b->SetText(caption);
    b->SetFont("Arial", 14);
    b->SetTextRightMargin(14);
    b->SetTextColours(kLabelColour, QColor(120, 120, 120));
    b->SetTextFormat(Qt::AlignCenter);
    b->setFocusPolicy(Qt::TabFocus);
    b->hide();
    connect(b, &CImageTextButton::command, this, [this](int cid) { OnCommand(cid); });
    controls_.insert(id, b);
    SetHeaderPictures(id, false);
  };
  auto pictureButton = [&](int id, const QString& caption, int w, int h, const QColor& accent) {
    auto* b = new CImageTextButton(id, this);
    b->SetBitmaps(PanelPictures::ButtonFace(w, h, false, accent), PanelPictures::ButtonFace(w, h, true, accent));
    b->SetText(caption);
    b->SetFont("Arial", 12);
    b->SetTextColours(Qt::white, QColor(200, 200, 200));
    if (accent.isValid()) b->SetTextPos(24, (h - 14) / 2);
    b->setFocusPolicy(Qt::TabFocus);
    b->hide();
    connect(b, &CImageTextButton::command, this, [this](int cid) { OnCommand(cid); });
    controls_.insert(id, b);
  };
  // A released thumb reports through OnRange; the caption doubles as window title and accessible
  // name.
  auto range = [&](int id, int lo, int hi, const QString& unit, int gap, bool oneThumb, const QString& caption) {
    auto* r = new CRangeControl(id, lo, hi, unit, this, 32, gap, oneThumb);
    r->setWindowTitle(caption);
    r->setAccessibleName(caption);
    r->SetBackColour(palette().color(QPalette::Button));
    r->hide();
    connect(r, &CRangeControl::thumbReleased, this, &CControlView::OnRange);
    controls_.insert(id, r);
  };
  auto resolution = [&](int id, double value, double lo, double hi, double reset, const QString& unit) {
    auto* r = new CResolutionControl(id, this);
    r->SetValues(value, lo, hi, reset, unit);
    // Only id 186 is the grid control; every other resolution control gets the matrix name.
    r->setAccessibleName(id == 186 ? "Grid Resolution Control" : "Matrix Resolution Control");
    r->hide();
    connect(r, &CResolutionControl::valueChosen, this, &CControlView::OnResolution);
    controls_.insert(id, r);
  };

  // View Options
  header(247, "View Options");
  auto* transparency = new QLabel("Transparency", this);
  transparency->hide();
  controls_.insert(-136, transparency);  // the label that goes with 136
  range(136, 0, 100, "", 0, true, "Transparency");
  AddCheck(132, "Walk Path", int(Glyph::Footprints));
  {
    auto* b = new CImageTextButton(218, this);
    b->SetBitmaps(PanelPictures::LineWidthFace(1, false), PanelPictures::LineWidthFace(1, true));
    b->setToolTip("Line width");
    b->hide();
    connect(b, &CImageTextButton::command, this, [this](int cid) { OnCommand(cid); });
    controls_.insert(218, b);
  }
  AddCheck(229, "Path without GPS", int(Glyph::Satellite));
  AddCheck(134, "BS Markers", int(Glyph::Flag));
  AddCheck(221, "Walk Path", int(Glyph::Axes));  // the axes button (Lat over Lon when checked)
  Control(221)->setToolTip("Axes: Y over X, or Lat over Lon when checked");
  AddCheck(142, "X-axis grid", int(Glyph::GridX));
  AddCheck(143, "Y-axis grid", int(Glyph::GridY));
  // The grid control starts from the document's division count only when results are valid,
  // otherwise from 5, within 3 to 10.
  resolution(186, doc_.resultsValid ? doc_.gridDivisions : 5, 3, 10, 5, "Lines");

  // Channel Selection & Analysis
  header(171, "Channel Selection & Analysis");
  auto* powerLabel = new QLabel("Select Power Range in dBm", this);
  powerLabel->setFont(labelFont_);
  powerLabel->setStyleSheet("color: rgb(20, 20, 200);");
  powerLabel->hide();
  controls_.insert(216, powerLabel);
  range(215, -120, -30, "dBm", 1, false, "Power Range");
  AddCheck(262, "Color Path", int(Glyph::PathColour));
  AddCheck(266, "Color Path for Averaged RSSI", int(Glyph::PathAverage));
  AddCheck(263, "Color Path - Number of Points", int(Glyph::PathPoints));
  AddCheck(264, "Color Path - Reliability", int(Glyph::PathReliability));
  AddCheck(265, "Color Path - dB Range", int(Glyph::PathRange));
  tree_ = new CApTreeCtrl(165, this);
  tree_->setObjectName("baseStationTree");
  tree_->setStyleSheet("QTreeWidget { background: white; }");
  // Long labels scroll sideways instead of being cut; the tooltip shows them whole.
  tree_->setIndentation(12);
  tree_->setFont(QFont("Arial", 8));
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(false);
  tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tree_->hide();
  connect(tree_, &CApTreeCtrl::notification, this, &CControlView::OnTree);
  controls_.insert(165, tree_);
  for (int id : {114, 115, 124, 125}) AddEdit(id, true);
  // Under half a metre per unit is read as feet, so the matrix controls label their unit
  // accordingly.
  const bool feet = doc_.metresPerUnit < 0.5;
  resolution(168, 200, 50, 200, 200, feet ? "Feet(Y)" : "Meter(Y)");
  resolution(189, 200, 50, 200, 200, feet ? "Feet(X)" : "Meter(X)");
  ControlAs<CResolutionControl>(168)->integerDisplay = false;
  ControlAs<CResolutionControl>(189)->integerDisplay = false;
  pictureButton(190, "Plot Contour", 100, 20, kGreenArrow);
  AddCheck(141, "Multiple contours", int(Glyph::Rings));
  AddCheck(183, "Coverage overlay", int(Glyph::Circles));
  range(140, -120, -30, "dBm", 1, false, "Show Contour");

  // Reliability Analysis
  header(101, "Reliability Analysis");
  // Each lambda copies id through an init-capture, because a structured binding cannot be captured
  // by name before C++20.
  for (auto [id, text] : {std::pair{173, "Single BS Analysis"}, std::pair{174, "Group BS analysis"}}) {
    auto* radio = new QRadioButton(text, this);
    radio->setFont(labelFont_);
    radio->hide();
    connect(radio, &QRadioButton::clicked, this, [this, id = id] { OnCommand(id); });
    controls_.insert(id, radio);
  }
  for (int id : {148, 153, 156}) AddEdit(id, false);
  AddEdit(151, true);
  for (auto [id, text] : {std::pair{149, "<-"}, std::pair{150, "->"}}) {
    auto* b = new QPushButton(text, this);
    b->hide();
    connect(b, &QPushButton::clicked, this, [this, id = id] { OnCommand(id); });
    controls_.insert(id, b);
  }

  // Clustering form
  AddEdit(246, false)->setFont(QFont("Arial", 10));
  for (int id : {248, 249, 250, 251, 252, 253}) AddEdit(id, false);
  pictureButton(245, "Input", 60, 20, QColor());
  pictureButton(235, "Merge", 60, 20, QColor());
  pictureButton(234, "Done", 60, 20, QColor());
  // The three form buttons have no accent, so their text is centred rather than placed beside an
  // icon.
  for (int id : {245, 235, 234}) ControlAs<CImageTextButton>(id)->SetTextFormat(Qt::AlignCenter);
}

// Sets the open or closed header strip; an id that is not an image button is ignored.
void CControlView::SetHeaderPictures(int id, bool open) {
  auto* b = ControlAs<CImageTextButton>(id);
  if (!b) return;
  b->SetBitmaps(PanelPictures::SectionHeader(open, false), PanelPictures::SectionHeader(open, true));
}

// While busy, Relayout returns at once, so the panel keeps its last layout until the worker
// finishes.
void CControlView::SetDocumentBusy(bool busy) {
  busy_ = busy;
  if (busy) return;
  // Tree requests that came while the worker owned the document are carried out now.
  RebuildTreeIcons();
  FillTree();
  Relayout();
}

void CControlView::RefreshFromDocument() {
  VELTRANO_ASSERT_UI_THREAD(this);
  Relayout();
}

void CControlView::Relayout() {
  // A call made while a pass is running returns at once instead of starting a nested layout.
  if (busy_ || inLayout_) return;
  inLayout_ = true;
  // The scroll state of a pass follows the content height of the pass before: run
  // again while the height still moves.
  for (int pass = 0; pass < 3; ++pass) {
    const int before = contentHeight_;
    const bool shownBefore = scrollBarShown_;
    LayoutPass();
    if (contentHeight_ == before && scrollBarShown_ == shownBefore) break;
  }
  inLayout_ = false;
  update();
}

// Returns 0 when the id is not a check button.
int CControlView::CheckOf(int id) const {
  auto* b = ControlAs<CBitCheckButton>(id);
  return b ? b->GetCheckState() : 0;
}

void CControlView::FillForm(int station) {
  // Filled when the shown station or its stored values change, never on a plain
  // repaint: what the user typed before "Input" stays in the boxes.
  QString source = "none";
  const CAPInfo* bs = nullptr;
  CApFile ap;
  if (station >= 0) {
    bs = &doc_.baseStations[size_t(station)];
    // A station past the end of apFiles keeps a default-constructed record, so its fields fill
    // from defaults.
    if (size_t(station) < doc_.apFiles.size()) ap = doc_.apFiles[size_t(station)];
    source = QString::asprintf("%d|%d|%.17g|%.17g|%d|%.17g|%d|", station, int(bs->isLocated), bs->position.y,
                               bs->position.x, int(doc_.planarPositions), doc_.metresPerUnit,
                               int(doc_.showRawReadings)) +
             QString::fromStdString(bs->name + "|" + ap.power + "|" + ap.antenna + "|" + ap.height + "|" +
                                    ap.direction);
  }
  if (source == formSource_) return;
  formSource_ = source;
  // All seven boxes are cleared and their fonts reset before refilling, so a station with no data
  // leaves them empty.
  for (int id : {246, 248, 249, 250, 251, 252, 253}) {
    auto* edit = ControlAs<QLineEdit>(id);
    edit->clear();
    edit->setFont(id == 246 ? QFont("Arial", 10) : editFont_);
  }
  // formHeight_ keeps the stored height, while box 250 shows the HeightBoxText form of it.
  formHeight_.clear();
  if (!bs) return;
  ControlAs<QLineEdit>(246)->setText(QString::fromStdString(bs->name));
  ControlAs<QLineEdit>(248)->setText(QString::fromStdString(ap.power));
  ControlAs<QLineEdit>(249)->setText(QString::fromStdString(ap.antenna));
  ControlAs<QLineEdit>(250)->setText(QString::fromStdString(CTesselDoc::HeightBoxText(ap.height)));
  ControlAs<QLineEdit>(251)->setText(QString::fromStdString(ap.direction));
  formHeight_ = QString::fromStdString(ap.height);
  // Position boxes fill only for a located station: planar positions are divided by metres per
  // unit and shown with three decimals, geographic ones with five.
  if (bs->isLocated) {
    if (doc_.planarPositions) {
      ControlAs<QLineEdit>(252)->setText(QString::fromStdString(FormatNumber("%5.3f", bs->position.y / doc_.metresPerUnit)));
      ControlAs<QLineEdit>(253)->setText(QString::fromStdString(FormatNumber("%5.3f", bs->position.x / doc_.metresPerUnit)));
    } else {
      ControlAs<QLineEdit>(252)->setText(QString::fromStdString(FormatNumber("%3.5f", bs->position.y)));
      ControlAs<QLineEdit>(253)->setText(QString::fromStdString(FormatNumber("%3.5f", bs->position.x)));
    }
  }
  // Clearing the modified flags lets later code tell the user's edits from what was filled here.
  for (int id : {246, 248, 249, 250, 251, 252, 253}) ControlAs<QLineEdit>(id)->setModified(false);
}

// Collects the measures LayOutPanel needs, takes its result, then applies it: scroll state,
// control geometry and the items paintEvent draws.
void CControlView::LayoutPass() {
  const CTesselDoc& d = doc_;
  CPanelMeasures m;
  m.width = width();
  m.height = height();
  const QFontMetrics metrics(font());
  m.lineHeight = metrics.height();
  m.fiveCharsWidth = metrics.horizontalAdvance("XXXXX");
  m.treeRowHeight = tree_->sizeHintForRow(0);
  m.treeScrollBarHeight = tree_->horizontalScrollBar()->sizeHint().height();
  const QFontMetrics labelMetrics(labelFont_);
  // Label widths are measured on the text for the current coordinate mode.
  m.yLabelWidth = labelMetrics.horizontalAdvance(d.planarPositions ? "Y(ft):" : "Lat:");
  m.xLabelWidth = labelMetrics.horizontalAdvance(d.planarPositions ? "X(ft):" : "Lon:");
  m.resolutionControl = ControlAs<CResolutionControl>(186)->GetSize();
  m.menuColour = palette().color(QPalette::Window);
  // The previous pass's height is handed in, which is why a single pass may not settle and
  // Relayout repeats.
  m.contentHeightBefore = contentHeight_;
  m.scrollOffset = scrollOffset_;
  m.scrollPos = scrollPos_;
  const CPanelLayout layout = LayOutPanel(d, m);

  ShowDocumentState(layout);
  scrollBarShown_ = layout.scrollBarShown;
  scrollPos_ = layout.scrollPos;
  scrollOffset_ = layout.scrollOffset;
  contentHeight_ = layout.contentHeight;
  // The bar takes a 16-pixel strip on the right. Its page step is the visible share in per-mille:
  // height 400 over 600 of overflow gives 666.
  if (scrollBarShown_) {
    scrollBar_->setGeometry(width() - 16, 0, 16, height());
    scrollBar_->show();
    const int overflow = m.contentHeightBefore - height();
    // The blocker keeps the bar from emitting signals while the layout's own position is written
    // back to it.
    const QSignalBlocker block(scrollBar_);
    scrollBar_->setPageStep(std::max(1, int(qint64(height()) * 1000 / overflow)));
    scrollBar_->setValue(scrollPos_);
  } else {
    scrollBar_->hide();
  }
  // An id with a rectangle is placed and shown; an id mapped to no rectangle is hidden with empty
  // geometry; ids absent from the map keep their current state.
  for (auto it = layout.controls.begin(); it != layout.controls.end(); ++it) {
    QWidget* w = Control(it.key());
    if (!w) continue;
    if (it.value() && !layout.hideEveryControl) {
      w->setGeometry(*it.value());
      w->show();
    } else {
      w->hide();
      w->setGeometry(QRect());
    }
  }
  // hideEveryControl also hides controls the layout did not mention at all.
  if (layout.hideEveryControl) {
    for (QWidget* w : std::as_const(controls_)) {
      w->hide();
      w->setGeometry(QRect());
    }
  }
  // Stored for paintEvent, which draws only what the last pass produced.
  labels_ = layout.labels;
  lines_ = layout.lines;
  fills_ = layout.fills;
  background_ = layout.background;
}

// Controls are synced only for sections that are open, and any table view closes them all.
void CControlView::ShowDocumentState(const CPanelLayout& layout) {
  const CTesselDoc& d = doc_;
  const bool tableShown = d.activeViewKind != 0;
  const bool viewOptionsOpen = d.panel.viewOptionsExpanded && !tableShown;
  if (viewOptionsOpen) {
    auto* transparency = ControlAs<CRangeControl>(136);
    transparency->SetBackColour(QColor(144, 144, 80));
    transparency->SetBarColour(QColor(144, 144, 80));
    // Only the low thumb follows the document's alpha; the high thumb keeps its value.
    transparency->SetValues(AlphaPercent(d.overlayAlpha), transparency->highValue);
    ControlAs<CBitCheckButton>(132)->SetCheckState(d.showWalkPath);
  }
  // The axes and grid checks are synced also when raw readings are shown, even with View Options
  // closed.
  if (d.showRawReadings || viewOptionsOpen) {
    ControlAs<CBitCheckButton>(221)->SetCheckState(d.latLonAxes);
    ControlAs<CBitCheckButton>(229)->SetCheckState(d.showFixQuality);
    ControlAs<CBitCheckButton>(134)->SetCheckState(d.showBsMarkers);
    ControlAs<CBitCheckButton>(142)->SetCheckState(d.showXGrid);
    ControlAs<CBitCheckButton>(143)->SetCheckState(d.showYGrid);
  }
  // Called on every pass, but FillForm's key check turns it into nothing unless the station's
  // values changed.
  FillForm(layout.formStation);
  if (!layout.contourCaption.isEmpty()) Control(140)->setWindowTitle(layout.contourCaption);
  // The rest applies only when the channel section is open and no table is shown.
  if (!(d.panel.channelSectionExpanded && !tableShown)) return;
  ControlAs<CBitCheckButton>(262)->SetCheckState(d.pathModeColour);
  ControlAs<CBitCheckButton>(263)->SetCheckState(d.pathModePoints);
  ControlAs<CBitCheckButton>(264)->SetCheckState(d.pathModeReliability);
  ControlAs<CBitCheckButton>(265)->SetCheckState(d.pathModeMargin);
  ControlAs<CBitCheckButton>(266)->SetCheckState(d.pathModeAveraged);
  const int selected = EditedStation(d);
  if (selected >= 0) {
    const CAPInfo& bs = d.baseStations[size_t(selected)];
    QString first = "N/A", second = "N/A", exponent = "N/A", sigma = "N/A";
    // A station's estimate counts when it is located, or for GPS data with at least 80 points and
    // a slope below -10 dB; an unlocated GPS station with 120 points and slope -25 is shown, one
    // with slope -8 shows N/A.
    const bool unknown = !bs.isLocated && (d.dataKind != kDataGps || bs.points.size() < 80 || bs.pathLossSlopeDb >= -10);
    if (!unknown) {
      if (d.planarPositions) {
        first = QString::fromStdString(FormatNumber("%4.2f", bs.position.y / d.metresPerUnit));
        second = QString::fromStdString(FormatNumber("%4.2f", bs.position.x / d.metresPerUnit));
      } else {
        first = QString::fromStdString(FormatNumber("%4.5f", bs.position.y));
        second = QString::fromStdString(FormatNumber("%4.5f", bs.position.x));
      }
      if (bs.pathLossSlopeDb < -10) {
        // The exponent is the slope per decade divided by -10: a slope of -25 dB shows 2.5.
        // Exponent and sigma are only filled when the slope is below -10.
        exponent = QString::fromStdString(FormatNumber("%2.1f", bs.pathLossSlopeDb / -10));
        sigma = QString::fromStdString(FormatNumber("%2.1f", bs.shadowingSigmaDb));
      }
    }
    ControlAs<QLineEdit>(114)->setText(first);
    ControlAs<QLineEdit>(115)->setText(second);
    ControlAs<QLineEdit>(124)->setText(exponent);
    ControlAs<QLineEdit>(125)->setText(sigma);
  }
  const bool feet = d.metresPerUnit < 0.5;
  ControlAs<CResolutionControl>(168)->unitText = feet ? "Feet(Y)" : "Meter(Y)";
  ControlAs<CResolutionControl>(189)->unitText = feet ? "Feet(X)" : "Meter(X)";
  if (d.coverageReady && !tableShown) {
    auto* contour = ControlAs<CRangeControl>(140);
    contour->SetBackColour(QColor(128, 200, 0));
    contour->SetBarColour(QColor(128, 200, 0));
    // Only one of the two contour checks can be on, chosen by the coverage kind.
    ControlAs<CBitCheckButton>(141)->SetCheckState(d.showMultipleContours && d.coverageKind == kCoveragePower);
    ControlAs<CBitCheckButton>(183)->SetCheckState(d.showMultipleContours && d.coverageKind == kCoverageOverlap);
  }
}

// Draws the layout's background or the window colour, then fills, then two-pixel lines, then
// labels; font index 1 selects the title font, and each label is drawn in a 400 by 40 box from its
// point.
void CControlView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_.isValid() ? background_ : palette().color(QPalette::Window));
  for (const auto& [r, c] : fills_) p.fillRect(r, c);
  p.setPen(QPen(palette().color(QPalette::Mid), 2));
  for (const QLine& l : lines_) p.drawLine(l);
  p.setPen(kLabelColour);
  for (const Label& l : labels_) {
    p.setFont(l.font == 1 ? titleFont_ : labelFont_);
    p.drawText(QRect(l.at, QSize(400, 40)), Qt::AlignLeft | Qt::AlignTop, l.text);
  }
}

void CControlView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

// Works only while the bar is shown; each wheel event moves three lines in the wheel's direction,
// whatever the size of its delta.
void CControlView::wheelEvent(QWheelEvent* event) {
  if (!scrollBarShown_) return;
  Scroll(event->angleDelta().y() > 0 ? -1 : 1);
  Scroll(event->angleDelta().y() > 0 ? -1 : 1);
  Scroll(event->angleDelta().y() > 0 ? -1 : 1);
}

// Steps are per-mille of the overflow: with 600 pixels of overflow, a 15-pixel font gives a line
// step of 25 and a 400-pixel panel a page step of 666, never below 1; the position is clamped to
// 0..1000.
void CControlView::Scroll(int how) {
  const int overflow = contentHeight_ - height();
  if (overflow <= 0) return;  // nothing to scroll, nothing to divide by
  const int line = std::max(1, int(qint64(QFontMetrics(font()).height()) * 1000 / overflow));
  const int page = std::max(1, int(qint64(height()) * 1000 / overflow));
  switch (how) {
    case -1: scrollPos_ = std::max(0, scrollPos_ - line); break;
    case 1: scrollPos_ = std::min(1000, scrollPos_ + line); break;
    case -2: scrollPos_ = std::max(0, scrollPos_ - page); break;
    case 2: scrollPos_ = std::min(1000, scrollPos_ + page); break;
    case -3: scrollPos_ = 0; break;
    case 3: scrollPos_ = 1000; break;
    default: break;
  }
  // Turns the per-mille position into the pixel shift the layout applies, negative to move content
  // up.
  scrollOffset_ = -int(qint64(overflow) * scrollPos_ / 1000);
  Relayout();
}

// Texts of the labels from the last layout pass, in drawing order.
QStringList CControlView::PaintedLabels() const {
  QStringList list;
  for (const Label& l : labels_) list << l.text;
  return list;
}

// ---- IControlPanel ---------------------------------------------------------------------

void CControlView::ResetSelection() {
  VELTRANO_ASSERT_UI_THREAD(this);
  // Called by the document's own thread (a worker owns the document while it runs), so
  // the document's field is written here, not handed to the panel's thread.
  doc_.panel.selectedBsIndex = -1;
}

// Each panel button maps to its control id, and the enabling is queued onto the UI thread.
void CControlView::EnableButton(PanelButton button, bool enabled) {
  VELTRANO_ASSERT_UI_THREAD(this);
  int id = 0;
  switch (button) {
    case PanelButton::WalkPath: id = 132; break;
    case PanelButton::PathWithoutGps: id = 229; break;
    case PanelButton::MultipleContours: id = 141; break;
    case PanelButton::CoverageOverlay: id = 183; break;
    case PanelButton::ColourPathPoints: id = 263; break;
    case PanelButton::ColourPathReliability: id = 264; break;
    case PanelButton::ColourPathMargin: id = 265; break;
    case PanelButton::LineWidth: id = 218; break;
  }
  OnUiThread([this, id, enabled] {
    if (QWidget* w = Control(id)) w->setEnabled(enabled);
  });
}

// Sets the header pictures straight from the document's section flags, without queuing.
void CControlView::ShowSections() {
  VELTRANO_ASSERT_UI_THREAD(this);
  SetHeaderPictures(247, doc_.panel.viewOptionsExpanded != 0);
  SetHeaderPictures(171, doc_.panel.channelSectionExpanded != 0);
  SetHeaderPictures(101, doc_.panel.reliabilityExpanded != 0);
}

// Changes only the pictures; the document's section flags are left as they are.
void CControlView::CollapseSections() {
  VELTRANO_ASSERT_UI_THREAD(this);
  OnUiThread([this] {
    for (int id : {247, 171, 101}) SetHeaderPictures(id, false);
  });
}

void CControlView::SetPowerRange(int low, int high) {
  VELTRANO_ASSERT_UI_THREAD(this);
  OnUiThread([this, low, high] { ControlAs<CRangeControl>(215)->SetValues(low, high); });
}

// 'X' selects the X control and any other axis the Y control; the reset value is set equal to the
// new value.
void CControlView::SetResolution(char axis, double value, double minimum, double maximum, const std::string& unit) {
  VELTRANO_ASSERT_UI_THREAD(this);
  const QString text = QString::fromStdString(unit);
  OnUiThread([this, axis, value, minimum, maximum, text] {
    auto* control = ControlAs<CResolutionControl>(axis == 'X' ? 189 : 168);
    control->integerDisplay = false;
    control->SetValues(value, minimum, maximum, value, text);
  });
}

// Moves the contour control's limits without touching its thumbs, then repaints it.
void CControlView::SetContourBounds(int low, int high) {
  VELTRANO_ASSERT_UI_THREAD(this);
  OnUiThread([this, low, high] {
    auto* contour = ControlAs<CRangeControl>(140);
    contour->minValue = low;
    contour->maxValue = high;
    contour->update();
  });
}

void CControlView::SetContourRange(int low, int high) {
  VELTRANO_ASSERT_UI_THREAD(this);
  OnUiThread([this, low, high] { ControlAs<CRangeControl>(140)->SetValues(low, high); });
}

// Only the low thumb moves; the high thumb keeps its value.
void CControlView::SetTransparency(int percent) {
  VELTRANO_ASSERT_UI_THREAD(this);
  OnUiThread([this, percent] {
    auto* t = ControlAs<CRangeControl>(136);
    t->SetValues(percent, t->highValue);
  });
}

// The radius text goes into the reliability box 153; it is converted before queuing so the queued
// call holds its own copy.
void CControlView::SetRadiusText(const std::string& text) {
  VELTRANO_ASSERT_UI_THREAD(this);
  const QString t = QString::fromStdString(text);
  OnUiThread([this, t] { ControlAs<QLineEdit>(153)->setText(t); });
}

// Clears the two reliability result boxes.
void CControlView::ClearReliabilityResults() {
  VELTRANO_ASSERT_UI_THREAD(this);
  OnUiThread([this] {
    ControlAs<QLineEdit>(156)->clear();
    ControlAs<QLineEdit>(151)->clear();
  });
}

// Coverage changes are shown by a full layout pass queued onto the UI thread.
void CControlView::UpdateCoverageControls() {
  VELTRANO_ASSERT_UI_THREAD(this);
  OnUiThread([this] { Relayout(); });
}

void CControlView::Redraw() {
  VELTRANO_ASSERT_UI_THREAD(this);
  OnUiThread([this] { Relayout(); });
}
