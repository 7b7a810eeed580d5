/*
 * Shows the path-loss plot and the route profile of one chosen station, and saves or prints them.
 * Refresh works out the station's model once with DescribeStationModel into view_, and both plot
 * widgets hold a reference to view_, so a repaint reuses it instead of working it out again.
 * FillChooser lists the document's stations and keeps the current one when it still exists; it
 * blocks the chooser's signal, so callers run Refresh afterwards. Without a model, the buttons are
 * disabled, Print and the PNG save return at once, and SavePng reports view_'s reason.
 */
#include "views/analysis/StationAnalysisWindow.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cstdio>

#include "document/TesselDoc.h"
#include "export/PngFile.h"

// One plot of the window's station, painted at the widget's size.
class CStationPlotWidget : public QWidget {
 public:
  enum class Kind { PathLoss, Profile };
  CStationPlotWidget(const CTesselDoc& doc, const CStationModelView& view, Kind kind, QWidget* parent)
      : QWidget(parent), doc_(doc), view_(view), kind_(kind) {
    setMinimumSize(480, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  // Stores what to paint and schedules a repaint; the station's model comes from the shared view
  // reference.
  void Show(int station, ProfileAxis along) {
    station_ = station;
    along_ = along;
    update();
  }

 protected:
  // Without a model the painters draw nothing and the white fill remains; Refresh hides these
  // widgets in that case.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRectF target(rect());
    if (kind_ == Kind::PathLoss)
      PaintPathLossPlot(painter, target, doc_, station_, view_);
    else
      PaintRouteProfile(painter, target, doc_, station_, view_, along_);
  }

 private:
  const CTesselDoc& doc_;
  const CStationModelView& view_;  // the window's, worked out when the model changes
  Kind kind_;
  int station_ = -1;
  ProfileAxis along_ = ProfileAxis::Distance;
};

CStationAnalysisWindow::CStationAnalysisWindow(CTesselDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setObjectName("stationAnalysis");
  setWindowTitle("Station Analysis");
  setWindowFlag(Qt::Window);

  chooser_ = new QComboBox(this);
  chooser_->setObjectName("stationChooser");
  chooser_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  along_ = new QComboBox(this);
  along_->setObjectName("profileAxis");
  along_->addItems({"Distance driven", "Time"});
  print_ = new QPushButton("Print...", this);
  save_ = new QPushButton("Save as PNG...", this);
  reason_ = new QLabel(this);
  reason_->setObjectName("noModelReason");
  reason_->setWordWrap(true);
  reason_->setAlignment(Qt::AlignCenter);
  // Both widgets read view_ by reference, so Refresh must set view_ before it calls Show.
  pathLoss_ = new CStationPlotWidget(doc_, view_, CStationPlotWidget::Kind::PathLoss, this);
  pathLoss_->setObjectName("pathLossPlot");
  profile_ = new CStationPlotWidget(doc_, view_, CStationPlotWidget::Kind::Profile, this);
  profile_->setObjectName("routeProfile");

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel("Station:", this));
  bar->addWidget(chooser_);
  bar->addSpacing(12);
  bar->addWidget(new QLabel("Profile against:", this));
  bar->addWidget(along_);
  bar->addStretch(1);
  bar->addWidget(print_);
  bar->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  // The reason label and the plots share the space; Refresh shows either the label or the two
  // plots.
  layout->addWidget(reason_, 1);
  layout->addWidget(pathLoss_, 1);
  layout->addWidget(profile_, 1);
  resize(900, 960);

  // The row data is the station index; the index is -1 only when the chooser has no current row.
  connect(chooser_, &QComboBox::currentIndexChanged, this, [this](int row) {
    station_ = row < 0 ? -1 : chooser_->itemData(row).toInt();
    Refresh();
  });
  connect(along_, &QComboBox::currentIndexChanged, this, [this](int) { Refresh(); });
  connect(print_, &QPushButton::clicked, this, &CStationAnalysisWindow::Print);
  connect(save_, &QPushButton::clicked, this, &CStationAnalysisWindow::SaveAsPng);
  FillChooser();
  Refresh();
}

void CStationAnalysisWindow::FillChooser() {
  const QSignalBlocker block(chooser_);
  chooser_->clear();
  for (size_t s = 0; s < doc_.baseStations.size(); ++s) {
    const CAPInfo& bs = doc_.baseStations[s];
    // Labels are "index: frequency MHz" plus any name: station 2 at 851.025 MHz gives "2: 851.0250
    // MHz". The 64-byte buffer cuts longer text.
    char text[64];
    std::snprintf(text, sizeof text, "%zu: %.4f MHz", s, bs.frequencyMHz);
    QString label = text;
    if (!bs.name.empty()) label += " " + QString::fromStdString(bs.name);
    chooser_->addItem(label, int(s));
  }
  // A station index beyond the new list falls back to the first station, or to -1 when there are
  // none; setCurrentIndex(-1) then leaves no row chosen.
  if (station_ >= chooser_->count()) station_ = -1;
  if (station_ < 0 && chooser_->count() > 0) station_ = 0;
  chooser_->setCurrentIndex(station_);
}

// Index 1 of the axis chooser is Time; anything else, including no choice, is Distance.
ProfileAxis CStationAnalysisWindow::Along() const {
  return along_->currentIndex() == 1 ? ProfileAxis::Time : ProfileAxis::Distance;
}

void CStationAnalysisWindow::Refresh() {
  // view_ is recomputed first, since both plot widgets and the buttons below read it.
  view_ = DescribeStationModel(doc_, station_);
  const CStationModelView& view = view_;
  // Time is offered only for a model whose averaged points carry time stamps; otherwise the
  // chooser is set back to Distance with its signal blocked, because that signal would call
  // Refresh again.
  const bool times = view.hasModel && ProfileHasTimes(view);
  along_->setEnabled(times);
  if (!times && along_->currentIndex() != 0) {
    const QSignalBlocker block(along_);
    along_->setCurrentIndex(0);
  }
  reason_->setText(QString::fromStdString(view.reason));
  reason_->setVisible(!view.hasModel);
  pathLoss_->setVisible(view.hasModel);
  profile_->setVisible(view.hasModel);
  print_->setEnabled(view.hasModel);
  save_->setEnabled(view.hasModel);
  // Along() is read after the possible reset, so the profile is given Time only when the points
  // have stamps.
  pathLoss_->Show(station_, Along());
  profile_->Show(station_, Along());
}

void CStationAnalysisWindow::ShowStation(int station) {
  FillChooser();
  // The chooser's rows are the station indices in order, so a valid station number is also its
  // row.
  if (station >= 0 && station < chooser_->count()) {
    station_ = station;
    const QSignalBlocker block(chooser_);
    chooser_->setCurrentIndex(station);
  }
  // A single Refresh runs after both the refill and the selection, since the chooser's signal was
  // blocked for each.
  Refresh();
  show();
  raise();
  activateWindow();
}

void CStationAnalysisWindow::ModelChanged() {
  FillChooser();
  Refresh();
}

QString CStationAnalysisWindow::ReasonText() const { return QString::fromStdString(view_.reason); }

// The image is twice the plot height, with path loss on top and the profile below. If the
// path-loss painter returns false, the profile is not painted and PlotImage gives a null image.
QImage CStationAnalysisWindow::Picture(QSize plotSize) const {
  if (!view_.hasModel) return {};
  return PlotImage(QSize(plotSize.width(), 2 * plotSize.height()), [&](QPainter& painter, const QRectF&) {
    return PaintPathLossPlot(painter, QRectF(QPointF(0, 0), QSizeF(plotSize)), doc_, station_, view_) &&
           PaintRouteProfile(painter, QRectF(QPointF(0, plotSize.height()), QSizeF(plotSize)), doc_, station_,
                             Along());
  });
}

// A null picture reports view_'s reason; a failed write reports whatever WritePngFile leaves in
// reason.
bool CStationAnalysisWindow::SavePng(const QString& path, QString* error) const {
  std::string reason;
  const QImage picture = Picture();
  if (picture.isNull())
    reason = view_.reason;
  else if (WritePngFile(picture, path.toStdString(), reason))
    return true;
  if (error) *error = QString::fromStdString(reason);
  return false;
}

void CStationAnalysisWindow::SaveAsPng() {
  if (!view_.hasModel) return;
  // The suggested name carries the station index, as in station-3.png.
  QString path = QFileDialog::getSaveFileName(this, "Save as PNG", QString("station-%1.png").arg(station_),
                                              "PNG pictures (*.png)");
  if (path.isEmpty()) return;
  // Appends .png unless the name already ends in it in any letter case.
  if (!path.endsWith(".png", Qt::CaseInsensitive)) path += ".png";
  QString error;
  if (!SavePng(path, &error))
    QMessageBox::critical(this, "Save as PNG", QString("\"%1\" was not written: %2").arg(path, error));
}

void CStationAnalysisWindow::Print() {
  if (!view_.hasModel) return;
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle("Print Station Analysis");
  if (dialog.exec() != QDialog::Accepted) return;
  QPainter painter;
  // A printer that cannot be opened ends the print silently.
  if (!painter.begin(&printer)) return;
  // Both plots on one page, each half of it, drawn at screen resolution and scaled so
  // that the text keeps its size relative to the plot.
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  // For example, a page 4800 device pixels wide gives a scale of 4.8; with a page 6600 high, each
  // plot is 1000 by 6600 / 4.8 / 2 = 687.5 units.
  const double scale = page.width() / 1000.0;
  painter.scale(scale, scale);
  const QSizeF plot(1000, page.height() / scale / 2);
  PaintPathLossPlot(painter, QRectF(QPointF(0, 0), plot), doc_, station_, view_);
  PaintRouteProfile(painter, QRectF(QPointF(0, plot.height()), plot), doc_, station_, view_, Along());
  painter.end();
}
