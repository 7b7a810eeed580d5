// The control panel's commands: buttons, checks, ranges, resolutions and the tree's
// clicks, each turned into a change of the document.
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>

#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "model/NumberText.h"
#include "views/panel/ApTreeCtrl.h"
#include "views/panel/ControlView.h"
#include "views/panel/FieldText.h"
#include "views/panel/PanelButtons.h"
#include "views/panel/PanelPictures.h"
#include "views/panel/RangeControl.h"
#include "views/panel/ResolutionControl.h"

bool CControlView::OnCommand(int id) {
  // While a worker runs, the document is not touched and the command is reported as not handled.
  if (busy_) return false;
  CTesselDoc& d = doc_;
  // Every panel command changes what the workspace keeps, except the hand edits, which
  // the history follows (undoing them back to the saved state is unmodified again).
  if (id != 245 && id != 235) d.SetModified();
  // Read after the button's clicked signal, so it sees the state after any auto-toggle.
  auto checked = [&] { return CheckOf(id) == 1; };
  auto updateViews = [&] { d.ui.UpdateAllViews(); };
  switch (id) {
    case 247:
    case 171:
    case 101: {
      // The three section headers flip their stored open flag only while results are valid; the
      // relayout below still runs either way.
      if (d.resultsValid) {
        int32_t& open = id == 247 ? d.panel.viewOptionsExpanded
                        : id == 171 ? d.panel.channelSectionExpanded
                                    : d.panel.reliabilityExpanded;
        open = !open;
        SetHeaderPictures(id, open);
        // Opening the reliability section turns the views to the cell-radius display and clears
        // path modes and other overlays. Closing it turns the radius off and shows channel
        // coverage only when coverageReady is 0.
        if (id == 101 && open) {
          d.ClearPathModes();
          d.showChannelCoverage = 0;
          d.showMultipleContours = 0;
          d.showCoverageOverlay = 0;
          d.showCellRadius = 1;
        } else if (id == 101) {
          d.showChannelCoverage = !d.coverageReady;
          d.showCellRadius = 0;
          d.showMultipleContours = 0;
          d.showCoverageOverlay = 0;
        }
      }
      Relayout();
      // Of the three headers, only the reliability one changes what the views draw.
      if (id == 101) updateViews();
      return true;
    }
    case 132:
      d.showWalkPath = checked();
      // The walk path enables line width (218) and fix quality (229); unticking it also clears
      // that check and its flag.
      Control(218)->setEnabled(d.showWalkPath);
      Control(229)->setEnabled(d.showWalkPath);
      if (!d.showWalkPath) {
        ControlAs<CBitCheckButton>(229)->SetCheckState(0);
        d.showFixQuality = 0;
      }
      Relayout();
      updateViews();
      return true;
    case 229:
      d.showFixQuality = checked();
      // none_of also holds on an empty list, so the message shows when there are no points as well
      // as when every quality is 2 or more.
      if (d.showFixQuality &&
          std::none_of(d.pointFixQuality.begin(), d.pointFixQuality.end(), [](int32_t q) { return q < 2; }))
        d.ui.ShowMessage("All the points have 3D fix.", "GPS Status", MsgIcon::Information, MsgButtons::OkCancel);
      Relayout();
      updateViews();
      return true;
    case 134:
      d.showBsMarkers = checked();
      // The warning shows whenever no station is selected, whether the markers were switched on or
      // off; the flag is set either way.
      if (std::none_of(d.baseStations.begin(), d.baseStations.end(), [](const CAPInfo& b) { return b.isSelected; }))
        d.ui.ShowMessage("No Channel Is Selected. Please Select Channel.", "No Channel", MsgIcon::Information);
      updateViews();
      return true;
    case 221: d.latLonAxes = checked(); updateViews(); return true;
    case 142: d.showXGrid = checked(); updateViews(); return true;
    case 143: d.showYGrid = checked(); updateViews(); return true;
    case 218: {
      // Line width cycles 1, 2, 3, then back to 1.
      d.lineWidth = d.lineWidth > 2 ? 1 : d.lineWidth + 1;
      auto* b = ControlAs<CImageTextButton>(218);
      b->SetBitmaps(PanelPictures::LineWidthFace(d.lineWidth, false), PanelPictures::LineWidthFace(d.lineWidth, true));
      Relayout();
      updateViews();
      return true;
    }
    case 190: d.PlotContour(); return true;
    case 173:
    case 174:
      // 173 picks mode 1 and 174 mode 2, only while results are valid.
      if (d.resultsValid) d.bsAnalysisMode = id == 173 ? 1 : 2;
      Relayout();
      return true;
    case 149:
    case 150: {
      CReliabilityBoxes boxes;
      // Boxes: 148 threshold, 153 radius, 156 boundary, 151 cell. 150 computes reliability from
      // the radius, 149 the radius from reliability; only radius, boundary and cell are written
      // back, and the threshold stays as typed.
      boxes.threshold = ControlAs<QLineEdit>(148)->text().toStdString();
      boxes.radius = ControlAs<QLineEdit>(153)->text().toStdString();
      boxes.boundary = ControlAs<QLineEdit>(156)->text().toStdString();
      boxes.cell = ControlAs<QLineEdit>(151)->text().toStdString();
      if (id == 150)
        d.ReliabilityFromRadius(boxes);
      else
        d.RadiusFromReliability(boxes);
      ControlAs<QLineEdit>(153)->setText(QString::fromStdString(boxes.radius));
      ControlAs<QLineEdit>(156)->setText(QString::fromStdString(boxes.boundary));
      ControlAs<QLineEdit>(151)->setText(QString::fromStdString(boxes.cell));
      return true;
    }
    case 245: {
      auto text = [&](int box) { return ControlAs<QLineEdit>(box)->text().toStdString(); };
      // The seven form boxes 246 and 248 to 253, in the order of CStationInput's fields.
      CStationInput input{text(246), text(248), text(249), text(250), text(251), text(252), text(253)};
      // Boxes the user left alone give back the stored values, not their rounded view.
      if (!ControlAs<QLineEdit>(250)->isModified()) input.antennaHeight = formHeight_.toStdString();
      const int s = d.panel.selectedBsIndex;
      // For a located, in-range selected station whose coordinate boxes 252 and 253 are untouched,
      // the coordinates come from the stored position at full precision: y first, then x, divided
      // by metresPerUnit in planar mode (y 1500 with 1000 metres per unit gives 1.5).
      if (s >= 0 && size_t(s) < d.baseStations.size() && d.baseStations[size_t(s)].isLocated &&
          !ControlAs<QLineEdit>(252)->isModified() && !ControlAs<QLineEdit>(253)->isModified()) {
        const CDataGeo& at = d.baseStations[size_t(s)].position;
        const double unit = d.planarPositions ? d.metresPerUnit : 1.0;
        input.firstCoordinate = ExactNumberText(at.y / unit);
        input.secondCoordinate = ExactNumberText(at.x / unit);
      }
      d.Edits().StoreStationInput(input);
      return true;
    }
    case 235: d.Edits().MergeStations(); return true;
    case 234: d.FinishClustering(); return true;
    case 262:
    case 266:
    case 263:
    case 264:
    case 265:
      // The five path-colour checks share one document command that tells them apart by id.
      d.ColourPathCommand(id, checked());
      Relayout();
      return true;
    case 141:
      d.MultipleContoursCommand(checked());
      Relayout();
      return true;
    case 183:
      d.CoverageOverlayCommand(checked());
      Relayout();
      return true;
    // Any other id is the panel's if it has a control with that id; ids with no control answer
    // false so the frame offers them on.
    default: return Control(id) != nullptr;
  }
}

void CControlView::OnRange(int id, int low, int high) {
  CTesselDoc& d = doc_;
  auto* control = ControlAs<CRangeControl>(id);
  // dragState says which thumb was released; with no range control at the id it is 0.
  const int thumb = control ? control->dragState : 0;
  if (id == 136) {
    d.TransparencyReleased(low, high, thumb);
  } else if (id == 215) {
    d.PowerRangeReleased(low, high, thumb);
  } else if (id == 140) {
    d.ContourRangeReleased(low, high, thumb);
  }
}

void CControlView::OnResolution(int id, double value) {
  CTesselDoc& d = doc_;
  // The division count is truncated to an int and redraws the views; the two cell sizes below are
  // stored without a redraw.
  if (id == 186) {
    d.gridDivisions = int(value);
    d.ui.UpdateAllViews();
  } else if (id == 189) {
    d.gridCellB = value;
  } else if (id == 168) {
    d.gridCellA = value;
  }
}

void CControlView::HighlightEditedStation() {
  // A negative edited index matches no item, so the tree is left with no current item.
  const int edited = EditedStation(doc_);
  for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
    if ((*it)->data(0, Qt::UserRole).toInt() == edited && edited >= 0) {
      tree_->setCurrentItem(*it);
      return;
    }
  }
  tree_->setCurrentItem(nullptr);
}

void CControlView::OnTree(int, int code, QTreeWidgetItem* item) {
  if (busy_ || !item) return;
  if (code == CApTreeCtrl::kCheckClicked) {
    doc_.Edits().SelectChannel(item->data(0, Qt::UserRole).toInt(), item->checkState(0) == Qt::Checked);
    // The selection may have changed beyond the clicked item: the ticks follow the document.
    bool any = false;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
      const int s = (*it)->data(0, Qt::UserRole).toInt();
      // Items whose data is not a valid station index, such as the top-level item, are skipped.
      if (s < 0 || size_t(s) >= doc_.baseStations.size()) continue;
      const bool on = doc_.baseStations[size_t(s)].isSelected;
      any = any || on;
      (*it)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // The top-level item is ticked when at least one station is selected.
    if (tree_->topLevelItemCount()) tree_->topLevelItem(0)->setCheckState(0, any ? Qt::Checked : Qt::Unchecked);
    HighlightEditedStation();
    Relayout();
  } else if (code == CApTreeCtrl::kIconClicked) {
    doc_.TreeIconClicked(item->data(0, Qt::UserRole).toInt());
    // The document may have recoloured the station, so the icons are rebuilt.
    RefreshTreeIcons();
  } else if (code == CApTreeCtrl::kIconRightClicked) {
    doc_.TreeIconRightClicked(item->data(0, Qt::UserRole).toInt());
    RefreshTreeIcons();
  } else if (code == CApTreeCtrl::kLabelClicked) {
    // The station whose name is clicked is the one the form shows and "Input" edits;
    // only a ticked station can be edited, so on any other the highlight stays with the
    // station the form edits.
    const int station = item->data(0, Qt::UserRole).toInt();
    if (station >= 0 && size_t(station) < doc_.baseStations.size() && doc_.baseStations[size_t(station)].isSelected) {
      doc_.panel.selectedBsIndex = station;
      doc_.analysedChannel = station;
      Relayout();
    } else {
      HighlightEditedStation();
    }
  } else if (code == CApTreeCtrl::kLabelRightClicked) {
    const int station = item->data(0, Qt::UserRole).toInt();
    // Items that are not stations get no menu; the menu runs modally and the signal is emitted
    // only when its one action is chosen.
    if (station < 0 || size_t(station) >= doc_.baseStations.size()) return;
    QMenu menu(this);
    QAction* analysis = menu.addAction("Station Analysis...");
    if (menu.exec(QCursor::pos()) == analysis) emit stationAnalysisRequested(station);
  }
}
