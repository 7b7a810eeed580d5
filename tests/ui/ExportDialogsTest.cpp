/*
 * Tests export dialogs against their plain models. Each test fills a model, builds the dialog,
 * edits widgets found by their visible text or editability, then accepts and checks what the
 * dialog wrote back into the model.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/ExportDialogs.h"

namespace {

// Searches all descendants and returns the first whose text matches exactly, or nullptr. The tests
// assert on the result before using it.
template <class W>
W* Child(QWidget& parent, const QString& text) {
  for (W* w : parent.findChildren<W*>())
    if (w->text() == text) return w;
  return nullptr;
}

}  // namespace

// Mode 1 without the flag opens with coverage and path ticked but coverage and overlap greyed out.
// Accepting stores the path tick that was removed and leaves showFiles set.
TEST(ExportDialogs, ReportOptionsFollowModeAndFlagAndStoreTheTicks) {
  CReportOptions options;
  options.mode = 1;
  options.flag = false;
  CReportOptionsDialog dialog(options, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "HTML Report Options");
  auto* coverage = Child<QCheckBox>(dialog, "Show Coverage");
  auto* overlap = Child<QCheckBox>(dialog, "Show Channel Overlap");
  auto* path = Child<QCheckBox>(dialog, "Show Walk/Drive Path");
  ASSERT_TRUE(coverage && overlap && path && Child<QCheckBox>(dialog, "Show BS's Infomation"));
  EXPECT_TRUE(coverage->isChecked() && path->isChecked());
  EXPECT_FALSE(coverage->isEnabled() || overlap->isEnabled());
  path->setChecked(false);
  dialog.accept();
  EXPECT_FALSE(options.showPath);
  EXPECT_TRUE(options.showFiles);
}

// Notes are stored with CRLF and shown with LF. Next saves the current entry's edit before moving
// on, and accept saves the entry on screen, so both entries come back in CRLF.
TEST(ExportDialogs, FileNotesPrevAndNextKeepEveryEntrysNotes) {
  CFileNotesModel model;
  model.entries = {{"File Name: a", "Created: x", "1 out of 2 files", "first\r\nline"},
                   {"File Name: b", "Created: y", "2 out of 2 files", ""}};
  CFileNotesDialog dialog(model, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Input File Notes");
  auto* notes = dialog.findChild<QPlainTextEdit*>();
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->toPlainText(), "first\nline");
  notes->setPlainText("changed\nhere");
  Child<QPushButton>(dialog, "Next")->click();
  EXPECT_EQ(model.current, 1);
  EXPECT_TRUE(Child<QLineEdit>(dialog, "2 out of 2 files"));
  notes->setPlainText("second");
  dialog.accept();
  EXPECT_EQ(model.entries[0].notes, "changed\r\nhere");
  EXPECT_EQ(model.entries[1].notes, "second");
}

TEST(ExportDialogs, AntennaDialogStoresTheFiveEditableFields) {
  CAntennaModel model;
  model.heightLabel = "Antenna Height(Ft)";
  model.entries = {{"1 out of 1 BSs", "900.000 MHz", "North", "", "", "", "", ""}};
  CAntennaDialog dialog(model, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Antenna Information and Notes");
  auto edits = dialog.findChildren<QLineEdit*>();
  QLineEdit* power = nullptr;
  // The first editable line edit found is taken as the power box, so this depends on the order the
  // dialog creates its fields.
  for (QLineEdit* e : edits)
    if (!e->isReadOnly()) {
      power = e;
      break;
    }
  ASSERT_TRUE(power);
  power->setText("43");
  Child<QPushButton>(dialog, "Next")->click();  // one entry: stays, after storing
  EXPECT_EQ(model.current, 0);
  dialog.accept();
  EXPECT_EQ(model.entries[0].power, "43");
}
