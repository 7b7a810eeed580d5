/*
 * Builds the Model Calibration window and runs its calibrations. Settings turns the boxes' text
 * into a CCalibrationSettings, Calibrate hands it with the scoped stations to CalibrateModel, and
 * the result kept in result_ fills the table, the plot chooser and both plot widgets. The plot
 * widgets hold references to the document and to result_, so they paint whatever result the window
 * holds and only need Show to learn the station. ModelChanged discards the result and empties
 * every view; it runs on construction and on each showing. A report is written only from a result
 * held.
 */
#include "views/analysis/ModelCalibrationWindow.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "document/TesselDoc.h"
#include "export/CalibrationReport.h"
#include "model/NumberText.h"
#include "render/StationPlots.h"

// One calibration plot of the window's result, painted at the widget's size.
class CCalibrationPlotWidget : public QWidget {
 public:
  enum class Kind { Scatter, Residuals };
  // The widget keeps references to the document and to the window's result, so both must stay
  // alive while it can paint.
  CCalibrationPlotWidget(const CTesselDoc& doc, const std::optional<CCalibrationResult>& result, Kind kind,
                         QWidget* parent)
      : QWidget(parent), doc_(doc), result_(result), kind_(kind) {
    setMinimumSize(420, 280);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  // Stores the station to plot (-1 for the joint fit) and schedules a repaint; nothing is computed
  // until paintEvent.
  void Show(int station) {
    station_ = station;
    update();
  }

 protected:
  // The widget is cleared to white first, so a missing result or a plot painter that returns false
  // leaves a blank white area.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!result_) return;
    if (kind_ == Kind::Scatter)
      PaintCalibrationScatter(painter, QRectF(rect()), doc_, *result_, station_);
    else
      PaintResidualPlot(painter, QRectF(rect()), doc_, *result_, station_);
  }

 private:
  const CTesselDoc& doc_;
  const std::optional<CCalibrationResult>& result_;  // the window's
  Kind kind_;
  // -1 selects the joint fit of all calibrated stations, as the plot painters take it.
  int station_ = -1;
};

namespace {

QString Shown(const char* format, double value) { return QString::fromStdString(FormatShownNumber(format, value)); }

// Used for the kilometre, metre and dB boxes and placeholders alike, all in the same %g form.
QString DistanceText(double km) { return QString::fromStdString(FormatNumber("%g", km)); }

// A box's number: its text, or the default when it is empty.
std::optional<double> BoxNumber(const QLineEdit* box, std::optional<double> empty) {
  // Surrounding spaces are trimmed, so a box holding only spaces counts as empty and gives the
  // default.
  const std::string text = box->text().trimmed().toStdString();
  if (text.empty()) return empty;
  // Non-empty text goes to ParseNumber; an empty result there makes Settings report the box as not
  // a number.
  return ParseNumber(text);
}

}  // namespace

CModelCalibrationWindow::CModelCalibrationWindow(CTesselDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setObjectName("modelCalibration");
  setWindowTitle("Model Calibration");
  setWindowFlag(Qt::Window);

  // Each item shows the model's title and stores its name as item data, which ModelChosen and
  // Settings parse back to the model.
  model_ = new QComboBox(this);
  model_->setObjectName("modelChoice");
  for (PropagationModel m : PropagationModels())
    model_->addItem(PropagationModelTitle(m), QString(PropagationModelName(m)));
  model_->setCurrentIndex(1);  // the urban Hata model
  // Every setting box is a narrow line edit with an object name; the boxes start from the defaults
  // of a fresh CCalibrationSettings.
  auto box = [this](const char* name, const QString& text) {
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(name);
    edit->setMaximumWidth(80);
    return edit;
  };
  const CCalibrationSettings defaults;
  rxHeight_ = box("rxHeight", DistanceText(defaults.mobileHeightM));
  // The distance boxes start empty: an empty box means the model's default range, which
  // ModelChosen shows as placeholder text.
  minDistance_ = box("minDistance", "");
  maxDistance_ = box("maxDistance", "");
  floor_ = box("floorLevel", DistanceText(defaults.floorDbm));
  margin_ = box("floorMargin", DistanceText(defaults.floorMarginDb));
  binPoints_ = new QSpinBox(this);
  binPoints_->setObjectName("binPoints");
  binPoints_->setRange(0, 1000);
  binPoints_->setValue(defaults.minPointsPerBin);
  scope_ = new QComboBox(this);
  scope_->setObjectName("stationScope");
  // Stations reads index 1 as all stations and index 0 as the selected ones.
  scope_->addItems({"The selected stations", "All stations"});
  calibrate_ = new QPushButton("Calibrate", this);
  calibrate_->setObjectName("calibrate");
  save_ = new QPushButton("Save Report...", this);
  save_->setObjectName("saveReport");
  message_ = new QLabel(this);
  message_->setObjectName("calibrationMessage");
  message_->setWordWrap(true);
  table_ = new QTableWidget(this);
  table_->setObjectName("calibrationTable");
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  plotChooser_ = new QComboBox(this);
  plotChooser_->setObjectName("plotChooser");
  // Both plots read the window's doc_ and result_ through references, so a new result shows on
  // their next paint.
  scatter_ = new CCalibrationPlotWidget(doc_, result_, CCalibrationPlotWidget::Kind::Scatter, this);
  scatter_->setObjectName("scatterPlot");
  residuals_ = new CCalibrationPlotWidget(doc_, result_, CCalibrationPlotWidget::Kind::Residuals, this);
  residuals_->setObjectName("residualPlot");

  auto* settings = new QGridLayout;
  settings->addWidget(new QLabel("Model:", this), 0, 0);
  settings->addWidget(model_, 0, 1, 1, 3);
  settings->addWidget(new QLabel("Stations:", this), 0, 4);
  settings->addWidget(scope_, 0, 5, 1, 2);
  settings->addWidget(new QLabel("Distances (km):", this), 1, 0);
  settings->addWidget(minDistance_, 1, 1);
  settings->addWidget(new QLabel("to", this), 1, 2);
  settings->addWidget(maxDistance_, 1, 3);
  settings->addWidget(new QLabel("Mobile height (m):", this), 1, 4);
  settings->addWidget(rxHeight_, 1, 5);
  settings->addWidget(new QLabel("Receiver floor (dBm):", this), 2, 0);
  settings->addWidget(floor_, 2, 1);
  settings->addWidget(new QLabel("+ margin (dB):", this), 2, 2);
  settings->addWidget(margin_, 2, 3);
  settings->addWidget(new QLabel("Points per distance bin:", this), 2, 4);
  settings->addWidget(binPoints_, 2, 5);
  // Column 7 takes the spare width, keeping the boxes at their own size on the left.
  settings->setColumnStretch(7, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(calibrate_);
  buttons->addStretch(1);
  buttons->addWidget(new QLabel("Plots of:", this));
  buttons->addWidget(plotChooser_);
  buttons->addWidget(save_);
  auto* plots = new QHBoxLayout;
  plots->addWidget(scatter_, 1);
  plots->addWidget(residuals_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(settings);
  layout->addLayout(buttons);
  layout->addWidget(message_);
  layout->addWidget(table_, 1);
  // The plots get twice the table's share of the height.
  layout->addLayout(plots, 2);
  resize(1200, 900);

  // This is connected after the first item is made current, so the constructor calls ModelChosen
  // itself below.
  connect(model_, &QComboBox::currentIndexChanged, this, [this](int) { ModelChosen(); });
  connect(calibrate_, &QPushButton::clicked, this, &CModelCalibrationWindow::Calibrate);
  connect(save_, &QPushButton::clicked, this, &CModelCalibrationWindow::SaveReportAs);
  // This runs on a user's choice only, because FillPlotChooser blocks the signal while it rebuilds
  // the list; the item data is the station number, or -1 for the joint fit.
  connect(plotChooser_, &QComboBox::currentIndexChanged, this, [this](int row) {
    plotStation_ = row < 0 ? -1 : plotChooser_->itemData(row).toInt();
    scatter_->Show(plotStation_);
    residuals_->Show(plotStation_);
  });
  // These set the placeholders and tooltip for the starting model, then the starting message, the
  // empty table and a chooser holding only the joint entry.
  ModelChosen();
  ModelChanged();
}

void CModelCalibrationWindow::ModelChosen() {
  // The model starts as HataUrban before the item's stored name is parsed into it.
  PropagationModel model = PropagationModel::HataUrban;
  ParsePropagationModel(model_->currentData().toString().toStdString(), model);
  const auto [low, high] = DefaultCalibrationDistanceKm(model);
  minDistance_->setPlaceholderText(DistanceText(low));
  maxDistance_->setPlaceholderText(DistanceText(high));
  model_->setToolTip(PropagationModelFormula(model));
}

// Every box is read before any is checked; an empty box falls back to the fresh settings' defaults
// or, for the distances, to the chosen model's range.
std::optional<CCalibrationSettings> CModelCalibrationWindow::Settings(QString* problem) const {
  CCalibrationSettings s;
  ParsePropagationModel(model_->currentData().toString().toStdString(), s.model);
  const std::optional<double> height = BoxNumber(rxHeight_, s.mobileHeightM);
  const std::optional<double> floor = BoxNumber(floor_, s.floorDbm);
  const std::optional<double> margin = BoxNumber(margin_, s.floorMarginDb);
  const auto [low, high] = DefaultCalibrationDistanceKm(s.model);
  const std::optional<double> minKm = BoxNumber(minDistance_, low);
  const std::optional<double> maxKm = BoxNumber(maxDistance_, high);
  // Only the first failure is reported, in this order: height, then either distance, then floor or
  // margin. A height of "abc" together with a bad distance gives only the height message.
  const char* bad = !height ? "The mobile height is not a number."
                    : !minKm || !maxKm ? "A distance is not a number."
                    : !floor || !margin ? "The receiver floor or its margin is not a number."
                                        : nullptr;
  if (bad) {
    if (problem) *problem = bad;
    return std::nullopt;
  }
  s.mobileHeightM = *height;
  s.floorDbm = *floor;
  s.floorMarginDb = *margin;
  s.minDistanceKm = *minKm;
  s.maxDistanceKm = *maxKm;
  s.minPointsPerBin = binPoints_->value();
  return s;
}

// Returns indices into doc_.baseStations in ascending order; with the first scope entry only
// stations marked isSelected are listed, which may leave the list empty.
std::vector<int> CModelCalibrationWindow::Stations() const {
  std::vector<int> stations;
  const bool all = scope_->currentIndex() == 1;
  for (size_t s = 0; s < doc_.baseStations.size(); ++s)
    if (all || doc_.baseStations[s].isSelected) stations.push_back(int(s));
  return stations;
}

// Errors show in dark red; other messages clear the style sheet back to the default colour.
void CModelCalibrationWindow::ShowMessage(const QString& text, bool error) {
  message_->setText(text);
  message_->setStyleSheet(error ? "color: #b00000;" : "");
}

// The previous result is dropped first, so a failed run leaves no result, an empty table and a
// chooser with only the joint entry.
bool CModelCalibrationWindow::Calibrate() {
  QString problem;
  const std::optional<CCalibrationSettings> settings = Settings(&problem);
  result_.reset();
  if (settings) {
    // The fit runs here and returns when done; a result that is not ok carries its error text
    // instead.
    CCalibrationResult result = CalibrateModel(doc_, Stations(), *settings);
    if (result.ok)
      result_ = std::move(result);
    else
      problem = QString::fromStdString(result.error);
  }
  if (result_) {
    QString notes;
    // The result's notes become the plain message, one per line.
    for (const std::string& note : result_->notes) notes += (notes.isEmpty() ? "" : "\n") + QString::fromStdString(note);
    ShowMessage(notes, false);
  } else {
    // Either the settings problem or CalibrateModel's error text is shown.
    ShowMessage(problem, true);
  }
  FillTable();
  FillPlotChooser();
  // Saving is enabled only while a result is held.
  save_->setEnabled(result_.has_value());
  return result_.has_value();
}

// Rebuilds the table from scratch: clear removes the header labels as well as the cells, so the
// labels are set again each time.
void CModelCalibrationWindow::FillTable() {
  const QStringList headers = {"Station", "Points", "Used", "K1", "K2", "Mean before", "\xcf\x83 before",
                               "Mean after", "\xcf\x83 after", "RMS after", "r after", "Samples/40\xce\xbb"};
  table_->clear();
  table_->setColumnCount(int(headers.size()));
  table_->setHorizontalHeaderLabels(headers);
  table_->setRowCount(0);
  if (!result_) return;
  // Adds one row; every column but the first (the name) is right-aligned for numbers.
  auto row = [this](const QString& name, int points, int used, const CCalibrationFit& f, const QString& lee) {
    const int r = table_->rowCount();
    table_->insertRow(r);
    // The twelve cells follow the headers: the tuned constants, the mean and deviation before and
    // after tuning, RMS, correlation and the sample check text.
    const QStringList cells = {name,
                               QString::number(points),
                               QString::number(used),
                               Shown("%.2f", f.tuned[0]),
                               Shown("%.2f", f.tuned[1]),
                               Shown("%.2f", f.before.meanDb),
                               Shown("%.2f", f.before.stdDevDb),
                               Shown("%.2f", f.after.meanDb),
                               Shown("%.2f", f.after.stdDevDb),
                               Shown("%.2f", f.after.rmsDb),
                               Shown("%.3f", f.after.correlation),
                               lee};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(r, c, item);
    }
  };
  // The totals of all stations' points and used points go on the last row, beside the joint fit.
  int points = 0, used = 0;
  for (const CStationCalibration& c : result_->stations) {
    // No raw readings (a reopened workspace keeps them; a fixture may not): no check.
    const QString lee =
        c.lee.windows == 0 ? QString("-") : Shown("%.0f", c.lee.medianSamples) + (c.lee.met ? "" : " (too few)");
    row(QString("%1: %2").arg(c.station).arg(QString::fromStdString(c.name)), c.points, c.usedPoints, c.fit, lee);
    points += c.points;
    used += c.usedPoints;
  }
  // The joint row has no sample check of its own, so its last cell is empty.
  row("All together", points, used, result_->joint, "");
  table_->resizeColumnsToContents();
}

// Signals are blocked while the list is rebuilt, so the chooser's handler does not run for each
// change; the plots are told the station directly at the end.
void CModelCalibrationWindow::FillPlotChooser() {
  const QSignalBlocker block(plotChooser_);
  plotChooser_->clear();
  plotChooser_->addItem("All stations together", -1);
  if (result_)
    for (const CStationCalibration& c : result_->stations)
      plotChooser_->addItem(QString("%1: %2").arg(c.station).arg(QString::fromStdString(c.name)), c.station);
  // The shown station is kept when the new result still has it; otherwise the chooser falls back
  // to row 0, the joint fit. With station 3 shown and a new result without it, findData gives -1,
  // so row 0 is chosen and plotStation_ becomes -1.
  int row = plotChooser_->findData(plotStation_);
  if (row < 0) row = 0;
  plotChooser_->setCurrentIndex(row);
  plotStation_ = plotChooser_->itemData(row).toInt();
  scatter_->Show(plotStation_);
  residuals_->Show(plotStation_);
}

// Drops the result and returns every view to its empty state; the message tells whether there are
// any stations to calibrate.
void CModelCalibrationWindow::ModelChanged() {
  result_.reset();
  ShowMessage(doc_.baseStations.empty() ? "No base station: open or process a survey first."
                                        : "Choose the model and the filters, then \"Calibrate\". The stations need "
                                          "their transmit power in the antenna details.",
              false);
  FillTable();
  FillPlotChooser();
  save_->setEnabled(false);
}

// Every showing starts without a result, because the stations may differ from the ones the last
// result used.
void CModelCalibrationWindow::ShowWindow() {
  ModelChanged();
  show();
  raise();
  activateWindow();
}

// The reason starts as the no-result text, so that text is the error when there is no result; a
// failed write reports whatever WriteCalibrationReport leaves in reason.
bool CModelCalibrationWindow::SaveReport(const QString& path, QString* error) const {
  std::string reason = "there is no calibration to save";
  if (result_ && WriteCalibrationReport(doc_, *result_, path.toStdString(), reason)) return true;
  if (error) *error = QString::fromStdString(reason);
  return false;
}

// Nothing happens without a result or when the dialog is cancelled (an empty path).
void CModelCalibrationWindow::SaveReportAs() {
  if (!result_) return;
  QString path = QFileDialog::getSaveFileName(this, "Save Calibration Report", "calibration.html",
                                              "HTML pages (*.html *.htm)");
  if (path.isEmpty()) return;
  // Adds .html unless the name already ends in .html or .htm in any letter case: "report" becomes
  // "report.html", while "page.HTM" is kept.
  if (!path.endsWith(".html", Qt::CaseInsensitive) && !path.endsWith(".htm", Qt::CaseInsensitive)) path += ".html";
  QString error;
  if (!SaveReport(path, &error))
    QMessageBox::critical(this, "Save Calibration Report", QString("\"%1\" was not written: %2").arg(path, error));
}
