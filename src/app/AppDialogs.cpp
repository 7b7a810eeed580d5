/*
 * Builds the shell's small windows with Qt widgets: a choice between feet and metres, the about
 * box, the bundled help browser and the start-up splash. The unit dialog keeps its choice in
 * unitIndex, which each change of the list updates, so the choice outlives the dialog's closing.
 * The splash label is made once by CreateSplash and is not shown until ShowSplash centres it on
 * its parent. The label is a child of that parent, so a QPointer tracks whether it still exists.
 */
#include "app/AppDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/Icons.h"
#include "version/Version.h"

CUnitDialog::CUnitDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Metric Selection");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(40, 24, 40, 16);
  layout->addWidget(new QLabel("Please select the metric: ", this));
  list_ = new QComboBox(this);
  list_->setObjectName("1079");
  list_->addItems({"Feet", "Meter"});
  layout->addWidget(list_);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // A cleared list reports index -1; skipping it keeps the last real choice, which Run returns
  // whether the dialog was accepted or closed.
  connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) unitIndex = index;
  });
}

void CUnitDialog::showEvent(QShowEvent* event) {
  // Each opening shows the stored choice rather than whatever the list was left on.
  list_->setCurrentIndex(unitIndex);
  QDialog::showEvent(event);
}

int CUnitDialog::Run() {
  // When this changes the index, the handler writes the same value back, so unitIndex is
  // unchanged.
  list_->setCurrentIndex(unitIndex);
  exec();
  return unitIndex;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About Veltrano Analyzer");
  auto* layout = new QHBoxLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(ApplicationIcon().pixmap(32, 32));
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addSpacing(8);
  // The version of --version: the release and, from a checkout, its git description.
  auto* texts = new QVBoxLayout;
  texts->addWidget(new QLabel(QString("Veltrano Analyzer Version ") + VeltranoVersion(), this));
  // The git line appears only when the description is not empty.
  if (*VeltranoGitDescription()) texts->addWidget(new QLabel(QString("git ") + VeltranoGitDescription(), this));
  texts->addStretch(1);
  layout->addLayout(texts, 1);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignTop);
}

// Resources in a static library are registered by hand, outside any namespace.
static void InitHelpResource() { Q_INIT_RESOURCE(help); }

CHelpWindow::CHelpWindow(QWidget* parent) : QDialog(parent) {
  // Registered before setSource, so that qrc:/help/index.html resolves when the browser loads it.
  InitHelpResource();
  setWindowTitle("Veltrano Analyzer Help");
  auto* layout = new QVBoxLayout(this);
  auto* browser = new QTextBrowser(this);
  browser->setObjectName("helpBrowser");
  // Links to outside pages open in the system browser instead of replacing the help page.
  browser->setOpenExternalLinks(true);
  browser->setSource(QUrl("qrc:/help/index.html"));
  layout->addWidget(browser);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(760, 640);
}

// When the parent has already deleted its child label, the QPointer reads null and this delete
// does nothing.
CSplash::~CSplash() { delete splashWindow_; }

void CSplash::CreateSplash(QWidget* parent) {
  parentWindow_ = parent;
  auto* label = new QLabel(parent, Qt::SplashScreen | Qt::FramelessWindowHint);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setLineWidth(2);
  label->setPixmap(SplashLogo());
  label->adjustSize();
  // A first place only; ShowSplash centres the label on the parent's frame each time it is shown.
  label->move(300, 300);
  splashWindow_ = label;
  isVisible = false;
}

void CSplash::ShowSplash() {
  // Does nothing before CreateSplash has run or after the label has gone.
  if (!splashWindow_ || !parentWindow_) return;
  const QRect frame = parentWindow_->frameGeometry();
  const QSize size = splashWindow_->size();
  // Centres on the parent's frame: with frame left 100 and width 800 and a splash 400 wide, x =
  // 100 + 400 - 200 = 300.
  splashWindow_->move(frame.left() + frame.width() / 2 - size.width() / 2,
                      frame.top() + frame.height() / 2 - size.height() / 2);
  splashWindow_->show();
  // repaint paints at once instead of waiting for the event loop.
  splashWindow_->repaint();
  isVisible = true;
}

void CSplash::HideSplash() {
  if (splashWindow_) splashWindow_->hide();
  // The flag is cleared even when there is no label to hide.
  isVisible = false;
}
