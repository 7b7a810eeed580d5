#include "views/panel/ControlView.h"

#include <QHeaderView>
#include <QLabel>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "document/TesselDoc.h"

CControlView::CControlView(CTesselDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setObjectName("controlView");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel("Channel Selection & Analysis", this);
  title->setStyleSheet("color: rgb(20, 20, 200); font: bold 10pt 'Arial';");
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  layout->addWidget(title);
  layout->addWidget(tree_, 1);
  layout->addWidget(status_);
  setMinimumWidth(237);
}

template <class F>
void CControlView::OnUiThread(F&& f) {
  if (QThread::currentThread() == thread())
    f();
  else
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

void CControlView::SetDocumentBusy(bool busy) {
  busy_ = busy;
  if (!busy) RefreshFromDocument();
}

void CControlView::RefreshFromDocument() {
  if (busy_) return;
  tree_->clear();
  if (doc_.baseStations.empty()) {
    status_->setText("No base stations.");
    return;
  }
  auto* root = new QTreeWidgetItem(tree_, QStringList("Base Stations"));
  root->setData(0, Qt::UserRole, -1);
  for (size_t i = 0; i < doc_.baseStations.size(); ++i) {
    const CAPInfo& bs = doc_.baseStations[i];
    QString text = QString::asprintf("%.4f MHz", bs.frequencyMHz) + " " + QString::fromStdString(bs.name);
    auto* item = new QTreeWidgetItem(root, QStringList(text));
    item->setData(0, Qt::UserRole, int(i));
    item->setCheckState(0, bs.isSelected ? Qt::Checked : Qt::Unchecked);
    item->setForeground(0, QColor(RedOf(bs.colour), GreenOf(bs.colour), BlueOf(bs.colour)));
  }
  root->setExpanded(true);
  status_->setText(QString("%1 base stations").arg(doc_.baseStations.size()));
}

void CControlView::RebuildTreeIcons() {}
void CControlView::RebuildTree() {
  OnUiThread([this] { RefreshFromDocument(); });
}
void CControlView::ResetSelection() {}
void CControlView::EnableButton(PanelButton, bool) {}
void CControlView::CollapseSections() {}
void CControlView::SetPowerRange(int, int) {}
void CControlView::SetResolution(char, double, double, double, const std::string&) {}
void CControlView::Redraw() {
  OnUiThread([this] { update(); });
}
