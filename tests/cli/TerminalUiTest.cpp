// The terminal's UI services: question defaults, messages, the file pickers answered
// from the arguments, the progress bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/TerminalUi.h"
#include "support/TempDir.h"

namespace {

// Each question's default comes from its title and text. Changing a CF file and any unlisted
// question default to No; the map replacement, the final check and both Invalid Channel wordings
// default to Yes. The AssumeYes and AssumeNo policies override this, and every answer is echoed
// with its question.
TEST(TerminalUi, QuestionsGetTheirSafeDefaultOrThePolicysAnswer) {
  struct Case {
    const char* title;
    const char* text;
    MsgAnswer byDefault;
  };
  const Case cases[] = {
      {"Change File", "drive is a CF card file with a false size. Change it to a real-size file?", MsgAnswer::No},
      {"Replace Current Map", "Replacing current map will results in recalculation. Do you really want to do it?",
       MsgAnswer::Yes},
      {"Final Check", "Finish clustering points and continue post-processing?", MsgAnswer::Yes},
      {"Invalid Channel",
       "No enough points for the following channel: \n 851.025000 \n Remove it in the processing?", MsgAnswer::Yes},
      {"Invalid Channel",
       "No enough points for the following channels: \n 1 \n 2 \n Remove them in the processing?", MsgAnswer::Yes},
      {"Something Else", "Format the disk?", MsgAnswer::No},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultAnswer(c.text, c.title), c.byDefault) << c.title;
    for (auto [policy, expected] : {std::pair{AnswerPolicy::Defaults, c.byDefault},
                                    std::pair{AnswerPolicy::AssumeYes, MsgAnswer::Yes},
                                    std::pair{AnswerPolicy::AssumeNo, MsgAnswer::No}}) {
      std::ostringstream err;
      // The third argument turns the progress bar on; it is off here so only the echoed line
      // reaches err.
      CTerminalUi ui(err, policy, false);
      EXPECT_EQ(ui.ShowMessage(c.text, c.title, MsgIcon::Information, MsgButtons::YesNo), expected) << c.title;
      EXPECT_EQ(err.str(), std::string(c.title) + ": " + c.text + " [answered " +
                               (expected == MsgAnswer::Yes ? "Yes" : "No") + "]\n");
    }
  }
  // Every listed question says why it defaults as it does.
  for (const auto& q : QuestionDefaults()) EXPECT_GT(std::string(q.why).size(), 10u) << q.title;
}

// Plain notices are echoed as "Title: text" with no answer tag. They return Ok even under AssumeNo
// and with an OkCancel choice, and are kept in ui.messages for the summary.
TEST(TerminalUi, MessagesGoToTheErrorStreamAndAreKept) {
  std::ostringstream err;
  CTerminalUi ui(err, AnswerPolicy::AssumeNo, false);
  EXPECT_EQ(ui.ShowMessage("Please Select Valid Channel!", "No Valid Channel", MsgIcon::Information, MsgButtons::Ok),
            MsgAnswer::Ok);
  EXPECT_EQ(ui.ShowMessage("No channel is selected.", "Veltrano Analyzer", MsgIcon::Information,
                           MsgButtons::OkCancel),
            MsgAnswer::Ok);
  EXPECT_EQ(err.str(), "No Valid Channel: Please Select Valid Channel!\nVeltrano Analyzer: No channel is selected.\n");
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].title, "No Valid Channel");
  EXPECT_EQ(ui.messages[1].text, "No channel is selected.");
}

TEST(TerminalUi, PickersAreAnsweredFromTheArgumentsAndTypedByName) {
  std::ostringstream err;
  CTerminalUi ui(err, AnswerPolicy::Defaults, false);
  // Six logs are given. The repeated "/d/a.KLF" is refused by the picker, leaving five files in
  // their given order. Extensions match whatever their case.
  ui.dataLogs = {"/d/a.KLF", "/d/b.boa", "/d/c.tlf", "/d/x.klf/walk.csd", "/d/w.csd", "/d/a.KLF"};
  ui.mergeData = false;
  CDataFilePicker picker;
  ASSERT_TRUE(ui.RunDataFileDialog(picker));
  ASSERT_EQ(picker.files.size(), 5u);
  const int32_t types[] = {kFileKlf, kFileBoa, kFileTlf, kFileKlf, kFileCsd};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(picker.files[i].fileType, types[i]) << i;
    EXPECT_EQ(picker.files[i].filePath, ui.dataLogs[i]);
    EXPECT_EQ(picker.files[i].isUsed, 1);
  }
  // The name is the log's file name without folder or extension.
  EXPECT_EQ(picker.files[0].fileName, "a");
  EXPECT_EQ(picker.merge, 0);
  EXPECT_EQ(picker.gpsData, 0);  // a CSD log without a map
  // The duplicate was refused by the picker's own rule.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "This file has been selected!");
  EXPECT_TRUE(ui.openFiles.empty());

  ui.mapSetFiles = {"/m/west.gpf", "/m/east.dpf"};
  CProjectionFilePicker maps;
  ASSERT_TRUE(ui.RunProjectionFileDialog(maps));
  ASSERT_EQ(maps.files.size(), 2u);
  EXPECT_EQ(maps.files[0].fileName, "/m/west.gpf");  // the picker keeps the path as the name
  EXPECT_EQ(maps.files[0].fileType, 0);
  EXPECT_EQ(maps.files[1].fileType, 2);

  // No answer prepared: the dialogs are cancelled.
  EXPECT_FALSE(ui.AskOpenFile("", "Open a projection file"));
  EXPECT_FALSE(ui.AskSaveFile("", "", "Save work space"));
  EXPECT_FALSE(ui.AskName(""));
}

// The repair copy's path comes from the repairCopyPath callback, and its title is the file name
// without extension. Once a file exists at that path the save is refused and "exists already" is
// reported, so an existing file is never replaced.
TEST(TerminalUi, TheRealSizeCopyGoesBesideTheLogAndNeverOverAFile) {
  CTempDir dir;
  std::ostringstream err;
  CTerminalUi ui(err, AnswerPolicy::AssumeYes, false);
  std::string copy = dir.File("drive-realsize.KLF");
  ui.repairCopyPath = [&] { return copy; };
  auto choice = ui.AskSaveFile("KLF", "Corvida Log File (*.KLF)|*.KLF||", "");
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->path, copy);
  EXPECT_EQ(choice->title, "drive-realsize");
  std::ofstream(copy) << "someone's file";
  EXPECT_FALSE(ui.AskSaveFile("KLF", "Corvida Log File (*.KLF)|*.KLF||", ""));
  EXPECT_NE(err.str().find("exists already"), std::string::npos);
}

TEST(TerminalUi, TheProgressBarIsDrawnOnlyWhenEnabled) {
  {
    std::ostringstream err;
    CTerminalProgress bar(err, true);
    bar.Show();
    bar.SetText("Loading Data...");
    bar.SetPosition(30);
    const std::string drawn = err.str();
    EXPECT_NE(drawn.find("\rLoading Data..."), std::string::npos);
    EXPECT_NE(drawn.find("] 30%"), std::string::npos);
    // 30% of a 30-cell bar fills 9 cells with '#' and leaves the rest as dots. Each redraw starts
    // with a carriage return.
    EXPECT_NE(drawn.find("#########....."), std::string::npos);  // 9 of 30 filled
    bar.Hide();
    // Hiding returns to column 0 and sends the ANSI erase-to-end-of-line sequence, leaving a clean
    // line.
    EXPECT_EQ(err.str().substr(err.str().size() - 4), "\r\033[K");
  }
  {
    std::ostringstream err;
    CTerminalProgress bar(err, false);
    bar.Show();
    bar.SetText("Loading Data...");
    bar.SetPosition(30);
    bar.Hide();
    EXPECT_TRUE(err.str().empty());
  }
  {
    // A message clears the bar, then the bar comes back under it.
    std::ostringstream err;
    CTerminalUi ui(err, AnswerPolicy::Defaults, true);
    ui.GraphProgress().Show();
    ui.GraphProgress().SetText("Calculating Coverage...");
    ui.ShowMessage("text", "Title", MsgIcon::Information, MsgButtons::Ok);
    const std::string s = err.str();
    const size_t message = s.find("Title: text\n");
    ASSERT_NE(message, std::string::npos);
    // The message is preceded by the same clearing sequence. The bar's text is then drawn again
    // after the message.
    EXPECT_EQ(s.substr(message - 4, 4), "\r\033[K");
    EXPECT_NE(s.find("\rCalculating Coverage...", message), std::string::npos);
  }
}

}  // namespace
