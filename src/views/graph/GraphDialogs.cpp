/*
 * Builds the small modal dialogs of the graph view. Each constructor lays out its widgets once.
 * The public members are copied into the boxes when exec() starts and copied back when OK is
 * pressed. The ruler also copies the boxes back on Calculation, parses the four coordinates into
 * floats, asks RulerDistance for the distance and writes the formatted result back into its boxes.
 * The picture chooser paints six marker icons in a grid of three columns and two rows, and turns a
 * click into pictureIndex and pictureIcon.
 */
#include "views/graph/GraphDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "model/NumberText.h"
#include "render/GraphInteraction.h"
#include "render/GraphPictures.h"
#include "views/panel/FieldText.h"

namespace {

// The dialog owns the new button box, and its accepted and rejected signals close the dialog. A
// dialog that must copy values on OK connects its own handler to accepted as well.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// Box() and findChild look the box up by this object name later. Output boxes are made read-only.
QLineEdit* Edit(QWidget* parent, const QString& name, bool readOnly = false) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  KeepStartInView(e);
  return e;
}

// A text that is no number leaves the value.
void ParseFloat(const QString& text, float& value) {
  // ParseNumber gives no value for text it cannot read. So "abc" leaves the field as the last
  // calculation left it, while "12.5" stores 12.5f after the double is narrowed to float.
  if (const std::optional<double> v = ParseNumber(text.toStdString())) value = float(*v);
}

}  // namespace

// ---- Ruler -------------------------------------------------------------------------------------

// Box order: 1023 firstY, 1024 secondY, 1025 firstX, 1026 secondX, 1022 distance,
// 1066 caption, 1082/1083 y labels, 1084/1085 x labels.
CRulerDlg::CRulerDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Ruler");
  setObjectName("dialog137");
  // Only the first five boxes (the four coordinates and the distance) can be edited. The caption
  // and the labels are made read-only by the i >= 5 test.
  const int ids[9] = {1023, 1024, 1025, 1026, 1022, 1066, 1082, 1083, 1084};
  for (int i = 0; i < 9; ++i) edits_[i] = Edit(this, QString("edit%1").arg(ids[i]), i >= 5);
  // This box is not kept in edits_. Code outside reaches it only through Box(1085), and the mirror
  // connection at the end of the constructor sets its text.
  auto* xLabel2 = Edit(this, "edit1085", true);
  auto* input = new QGroupBox("Input", this);
  auto* grid = new QGridLayout(input);
  grid->addWidget(new QLabel("First \nPoint", input), 0, 0);
  grid->addWidget(edits_[6], 0, 1);
  grid->addWidget(edits_[0], 0, 2);
  grid->addWidget(edits_[8], 0, 3);
  grid->addWidget(edits_[2], 0, 4);
  grid->addWidget(new QLabel("Second \nPoint", input), 1, 0);
  grid->addWidget(edits_[7], 1, 1);
  grid->addWidget(edits_[1], 1, 2);
  grid->addWidget(xLabel2, 1, 3);
  grid->addWidget(edits_[3], 1, 4);
  auto* calculation = new QPushButton("Calculation", this);
  calculation->setObjectName("button1042");
  connect(calculation, &QPushButton::clicked, this, &CRulerDlg::OnCalculation);
  auto* output = new QGroupBox("Output", this);
  auto* row = new QHBoxLayout(output);
  row->addWidget(edits_[5]);
  row->addWidget(edits_[4]);
  // OK copies the boxes into the members before accept(). Cancel copies nothing back, though a
  // press on Calculation has already done so.
  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  buttons->addButton(QDialogButtonBox::Ok);
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    FromBoxes();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* left = new QVBoxLayout;
  left->addWidget(input);
  left->addWidget(calculation, 0, Qt::AlignLeft);
  left->addWidget(output);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addWidget(buttons);
  // The second x label mirrors the first.
  connect(edits_[8], &QLineEdit::textChanged, xLabel2, &QLineEdit::setText);
}

// The lookup goes by object name, so it also finds edit1085, which edits_ does not hold. findChild
// returns null for an id that has no box.
QLineEdit* CRulerDlg::Box(int id) const { return findChild<QLineEdit*>(QString("edit%1").arg(id)); }

// Both y-label boxes show the same yLabel. Setting the first x label also fills the second one
// through its textChanged mirror.
void CRulerDlg::ToBoxes() {
  edits_[0]->setText(firstY);
  edits_[1]->setText(secondY);
  edits_[2]->setText(firstX);
  edits_[3]->setText(secondX);
  edits_[4]->setText(distanceText);
  edits_[5]->setText(distanceCaption);
  edits_[6]->setText(yLabel);
  edits_[7]->setText(yLabel);
  edits_[8]->setText(xLabel);
}

// Only the coordinates and the distance are read back, because the caption and label boxes are
// read-only.
void CRulerDlg::FromBoxes() {
  firstY = edits_[0]->text();
  secondY = edits_[1]->text();
  firstX = edits_[2]->text();
  secondX = edits_[3]->text();
  distanceText = edits_[4]->text();
}

// The boxes are refreshed from the members the caller filled after construction, so each exec()
// starts from the current values.
int CRulerDlg::exec() {
  ToBoxes();
  return QDialog::exec();
}

// FromBoxes runs first so that the typed text is parsed, not the stale members. ToBoxes at the end
// rewrites every box, the new distance among them.
void CRulerDlg::OnCalculation() {
  FromBoxes();
  ParseFloat(firstY, y1);
  ParseFloat(secondY, y2);
  ParseFloat(firstX, x1);
  ParseFloat(secondX, x2);
  distance = RulerDistance(isPlanar != 0, y1, x1, y2, x2);
  // The printf-style formats give three decimals for a planar reading and six otherwise. A
  // distance of 12.3456 shows as "12.346" or "12.345600".
  distanceText = QString::fromStdString(FormatNumber(isPlanar ? "%5.3f" : "%4.6f", distance));
  ToBoxes();
}

// ---- Base-station picture chooser ----------------------------------------------------------

CDialogBspic::CDialogBspic(QWidget* parent) : QDialog(parent) {
  setWindowTitle("BS Image Selection");
  setObjectName("dialog255");
  auto* choose = new QGroupBox("Please Select:", this);
  choose->setGeometry(20, 20, 150, 120);
  // The group boxes are only drawn frames. Clicks over them pass through to this dialog's
  // mousePressEvent.
  choose->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* chosen = new QGroupBox("Selected:", this);
  chosen->setGeometry(70, 148, 60, 60);
  chosen->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* buttons = OkCancel(this);
  buttons->setGeometry(10, 215, 190, 30);
  // The size is fixed because the pictures and the preview are painted at fixed pixel positions.
  setFixedSize(210, 255);
}

// There are three squares per row, 40 px apart across and 50 px apart down. For i = 4 the column
// is 1 and the row is 1, giving QRect(82, 90, 32, 32).
QRect CDialogBspic::PictureRect(int i) { return QRect(42 + (i % 3) * 40, 40 + (i / 3) * 50, 32, 32); }

void CDialogBspic::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // An index outside 0..5, for example a station's stored state, is reset to the first picture and
  // the default icon before anything is drawn from it.
  if (pictureIndex < 0 || pictureIndex > 5) {
    pictureIndex = 0;
    pictureIcon = kDefaultMarkerIcon;
  }
  QPainter p(this);
  auto frame = [&](const QRect& r) {
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.x(), r.y(), 32, 32);
  };
  for (int i = 0; i < 6; ++i) {
    const QRect r = PictureRect(i);
    p.fillRect(r, Qt::white);
    p.drawImage(r.topLeft(), MarkerIcon(kMarkerIconIds[i]));
    // The frame of the chosen square is drawn once the three pictures of its row are done, so it
    // lies on top of them.
    if (i == 2 && pictureIndex < 3) frame(PictureRect(pictureIndex));
    if (i == 5 && pictureIndex >= 3) frame(PictureRect(pictureIndex));
  }
  // The preview shows pictureIcon as set. The caller fills that value separately from
  // pictureIndex.
  const QRect preview(kPreview, QSize(32, 32));
  p.fillRect(preview, Qt::white);
  p.drawImage(preview.topLeft(), MarkerIcon(pictureIcon));
  frame(preview);
}

// A click outside all six squares keeps the current choice. For example, (85, 95) falls in square
// 4 and picks kMarkerIconIds[4].
void CDialogBspic::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  for (int i = 0; i < 6; ++i) {
    // QRect::contains excludes x + 32 and y + 32, as the squares do.
    if (PictureRect(i).contains(at)) {
      pictureIndex = i;
      pictureIcon = kMarkerIconIds[i];
      break;
    }
  }
  update();
}

// ---- Range dialogs ------------------------------------------------------------------------------

CDialogRangePath::CDialogRangePath(int dialogId, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Set Up Plot Range");
  setObjectName(QString("dialog%1").arg(dialogId));
  QString heading, maxLabel, minLabel, thirdLabel;
  int ids[3] = {0, 0, 0};
  // For 507, ids[2] stays 0, so no third box is made and third_ stays null. exec() and the OK
  // handler test third_ for this reason. Any id other than 507 or 508 gets the variation layout.
  if (dialogId == 507) {
    heading = "Please input the range for the number \n of points in averaging:";
    maxLabel = "Maximum Number of Points: ";
    minLabel = "Minimum Number of Points: ";
    ids[0] = 1130, ids[1] = 1131;
  } else if (dialogId == 508) {
    heading = "Please input the range for averaging reliability: ";
    maxLabel = "Maximum Reliability (%): ";
    minLabel = "Miinimum Reliability (%):";
    thirdLabel = "The range of RSSI \n variation (dB):  ";
    ids[0] = 1132, ids[1] = 1133, ids[2] = 1134;
  } else {
    heading = "Please input the range for the averaged \n power variation:";
    maxLabel = "Maximum Variation (dB): ";
    minLabel = "Minimum Variation (dB):";
    thirdLabel = "The Reliability for \n RSSI Variation (%): ";
    ids[0] = 1135, ids[1] = 1136, ids[2] = 1137;
  }
  auto* form = new QFormLayout;
  max_ = Edit(this, QString("edit%1").arg(ids[0]));
  min_ = Edit(this, QString("edit%1").arg(ids[1]));
  form->addRow(maxLabel, max_);
  form->addRow(minLabel, min_);
  if (ids[2]) {
    third_ = Edit(this, QString("edit%1").arg(ids[2]));
    form->addRow(thirdLabel, third_);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // OK copies the box texts into the members before accept(). Cancel leaves the members unchanged.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    maxText = max_->text();
    minText = min_->text();
    if (third_) thirdText = third_->text();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(heading, this));
  layout->addLayout(form);
  layout->addWidget(buttons);
}

int CDialogRangePath::exec() {
  max_->setText(maxText);
  min_->setText(minText);
  if (third_) third_->setText(thirdText);
  return QDialog::exec();
}

// ---- Group name -----------------------------------------------------------------------------------

CNewClusNameDialog::CNewClusNameDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Input Name");
  setObjectName("dialog238");
  name_ = Edit(this, "edit1119");
  auto* buttons = OkCancel(this);
  // This handler runs after OkCancel's accept connection, in the same emission, so groupName is
  // set before exec() returns. Cancel leaves it as it was.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { groupName = name_->text(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Please input the name for the \n for this group:", this));
  layout->addWidget(name_);
  layout->addWidget(buttons);
}

int CNewClusNameDialog::exec() {
  name_->setText(groupName);
  // The proposed name is selected, so typing replaces it.
  name_->selectAll();
  return QDialog::exec();
}

// ---- Map information -----------------------------------------------------------------------------

CMapInfoDlg::CMapInfoDlg(const QString& north, const QString& south, const QString& east, const QString& west,
                         const QString& length, const QString& width, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Map Information");
  auto* form = new QFormLayout;
  // Each label doubles as the object name of its read-only box, for example "Length (Lat)".
  const std::pair<const char*, QString> rows[] = {{"North", north}, {"South", south},        {"East", east},
                                                  {"West", west},   {"Length (Lat)", length}, {"Width (Lon)", width}};
  for (const auto& [label, text] : rows) {
    auto* e = Edit(this, label, true);
    e->setText(text);
    form->addRow(label, e);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}
