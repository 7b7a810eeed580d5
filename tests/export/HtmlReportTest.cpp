/*
 * Drives CreateHtmlReport end to end through a scripted user interface, then checks the written
 * HTML text, the pictures and style files in the report's folder, and the document state
 * afterwards. SurveyDoc builds a processed GPS survey, and CwDoc turns it into a CSD floor-plan
 * project. Each test queues save choices, option and dialog callbacks and message-box answers on
 * CScriptedUi in the order the report asks for them, then calls CreateHtmlReport once. Expected
 * pieces are written with bare line feeds because ReportText folds the report's CR LF pairs, and
 * Has is a plain substring search. ReportPaths, CReportOptions and the notes model are also tested
 * directly, and MismatchedTags checks that the report's elements are balanced.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/CoverageFixtures.h"
#include "document/TesselDoc.h"
#include "export/HtmlReport.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

using namespace fixtures;

namespace {

// Returns the file's bytes unchanged, so a check can still see the CR LF line ends that ReportText
// removes.
std::string ReadText(const std::string& path) {
  auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The report with its CR LF line ends turned back into line feeds.
std::string ReportText(const std::string& path) {
  // Only a CR followed directly by LF is dropped, so a lone CR or a CR at the very end stays:
  // "a\r\nb\r" becomes "a\nb\r".
  std::string text = ReadText(path), out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// Packs red into the low byte, as COLORREF does: Rgb(255, 0, 0) is 0x0000FF and Rgb(0, 0, 200) is
// 0xC80000.
COLORREF Rgb(int r, int g, int b) { return COLORREF(r | g << 8 | b << 16); }

// A colour group with only its colour set. The survey fills the power and overlap legends with
// these groups.
CData_Pos Group(int r, int g, int b) {
  CData_Pos p;
  p.red = r;
  p.green = g;
  p.blue = b;
  return p;
}

// A processed GPS survey: three data files (two used), three path colours and four
// stations: 21 and 20 averaged points (selected), 85 points fitted at -12 and at -8.
struct SurveyDoc {
  // Declared before doc, which takes it in its constructor. Members are built in declaration
  // order, so moving this field below doc would hand doc a ui that is not yet constructed.
  CScriptedUi ui;
  CTesselDoc doc{ui};
  CTempDir dir;
  // The share folder path, passed as CreateHtmlReport's third argument. The report copies Logo.bmp
  // and report.css from it.
  std::string data;

  SurveyDoc() {
    doc.dataKind = kDataGps;
    // Sets both result flags. WithoutCombinedResultsTheLevelSectionsAreLeftOut clears hasResults
    // alone to drop the level and overlap sections.
    doc.resultsValid = doc.hasResults = 1;
    doc.overlayAlpha = 192;
    doc.metresPerUnit = 0.3048;
    // The middle file's last argument is 0, which marks it unused. This is why the notes dialog
    // says "2 out of 3 files" and why the path legend lists only north&south.klf and west.klf. The
    // '&' in the first name checks that names are written as &amp;.
    doc.dataFiles = {CDataFile("north&south.klf", "/logs/north&south.klf", kFileKlf, 1),
                     CDataFile("east.klf", "/logs/east.klf", kFileKlf, 0),
                     CDataFile("west.klf", "/logs/west.klf", kFileKlf, 1)};
    doc.dataFiles[0].timeText = "12/01/2026 10:00:00";
    // Notes are stored with <br> breaks. The notes dialog receives them as CR LF, and the report
    // prints them as stored.
    doc.dataFiles[0].notes = "first<br>second";
    doc.pathColours = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)};
    CAPInfo a = Station(Flat(21, -70, 45.0, -74.0, 0.01, 0.01), Rgb(200, 0, 0));
    // A station name carrying a script element. The report must show it escaped, and the test
    // checks that no raw "<script>" appears anywhere.
    a.name = "<script>alert(1)</script>";
    a.channelNumber = 262;
    // A 4 by 4 grid, matching the 16 work values assigned below.
    a.gridRows = a.gridCols = 4;
    a.workValues.assign(16, -80);
    CAPInfo b = Station(Flat(20, -75, 45.0, -74.0, 0.01, 0.01), Rgb(0, 200, 0));
    b.frequencyMHz = 901;
    CAPInfo c = Station(Flat(85, -75, 45.0, -74.0, 0.01, 0.01), Rgb(0, 0, 200), -12);
    c.isSelected = 0;
    c.frequencyMHz = 902;
    // The fitted station's position is printed with five decimals: 45.00500 and -73.99500.
    c.position = CDataGeo(45.005, -73.995);
    CAPInfo d = Station(Flat(85, -75, 45.0, -74.0, 0.01, 0.01), Rgb(0, 0, 200), -8);
    d.isSelected = 0;
    d.frequencyMHz = 903;
    for (auto* bs : {&a, &b, &c, &d}) Add(doc, *bs);
    doc.baseStations[0].workValues.assign(16, -80);
    // One antenna entry per station. The antenna dialog's edits are written back into these
    // entries, as the test checks for apFiles[0].power.
    doc.apFiles.resize(4);
    // Ten groups in each legend: power reds run 0, 10, ..., 90 and overlap greens run 0, 20, ...,
    // 180. The overlap legend's first and last boxes can therefore be told apart by their green.
    for (int i = 0; i < 10; ++i) {
      doc.powerPositions2.push_back(Group(10 * i, 0, 0));
      doc.overlapPositions2.push_back(Group(0, 20 * i, 0));
    }
    DataBoxFromSelected(doc);
    // The view window starts as the data box. TheStatusBarSays... checks that the report leaves
    // this window as it found it after drawing its pictures.
    doc.viewOrigin = doc.dataOrigin;
    doc.viewSpan = doc.dataExtent;

    std::filesystem::create_directory(dir.Path() / "share");
    data = (dir.Path() / "share").string();
    // The logo is saved as a BMP under its mixed-case name. The report must reference it as
    // Logo.bmp, and the logo file is checked to be 100 by 100.
    DrawReportLogo().save(QString::fromStdString(data + "/Logo.bmp"), "BMP");
    dir.Write("share/report.css", {'b', '{', '}'});
  }

  // Options OK as they open, "No" to both questions, the dialogs as scripted.
  void Answer(bool allFiles, bool allStations) {
    ui.reportOptionsDialogs.push_back([](CReportOptions&) { return true; });
    ui.answers.push_back(allFiles ? MsgAnswer::No : MsgAnswer::Yes);
    ui.answers.push_back(allStations ? MsgAnswer::No : MsgAnswer::Yes);
  }
  // The path of name inside the temporary folder.
  std::string File(const std::string& name) const { return dir.File(name); }
};

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

}  // namespace

// The pictures folder is the report path with only its last extension removed, in any letter case,
// and relative is that folder's last component, used in src and href. A chosen name without an
// extension gets ".html", and a dot in a directory name is not treated as an extension.
TEST(ReportPaths, OnlyTheLastExtensionIsRemovedWhateverItsCase) {
  struct Case {
    const char* chosen;
    const char* report;
    const char* folder;
    const char* relative;
  } cases[] = {
      {"/d/site.html", "/d/site.html", "/d/site", "site"},
      {"/d/site.htm", "/d/site.htm", "/d/site", "site"},
      {"/d/SITE.HTML", "/d/SITE.HTML", "/d/SITE", "SITE"},
      {"/d/a.html.html", "/d/a.html.html", "/d/a.html", "a.html"},
      {"/d.v2/report", "/d.v2/report.html", "/d.v2/report", "report"},
  };
  for (const Case& c : cases) {
    const CReportPaths p = ReportPaths(c.chosen);
    EXPECT_EQ(p.reportPath, c.report) << c.chosen;
    EXPECT_EQ(p.folder, c.folder) << c.chosen;
    EXPECT_EQ(p.relative, c.relative) << c.chosen;
    // The folder must never equal the HTML file's own path, or the pictures folder and the report
    // file would collide.
    EXPECT_NE(p.folder, p.reportPath);
  }
}

TEST(SurveyReport, SectionsPicturesAndLegendsAreWrittenIntoTheReportsFolder) {
  SurveyDoc t;
  // An upper-case name: the folder becomes SITE and every reference starts with "SITE/".
  t.ui.saveFiles.push_back(ChoiceFor(t.File("SITE.HTML")));
  t.Answer(true, true);
  // The notes dialog lists all three files, because of the "No" answer, in file order. countText
  // counts entries from one, so entry 1 reads "2 out of 3 files". The edit made to entry 2 is
  // stored back with <br> and printed escaped.
  t.ui.fileNotesDialogs.push_back([](CFileNotesModel& m) {
    EXPECT_EQ(m.entries.size(), 3u);  // every file, in file order
    EXPECT_EQ(m.entries[0].fileName, "File Name: north&south.klf");
    EXPECT_EQ(m.entries[0].created, "Created: 12/01/2026 10:00:00");
    EXPECT_EQ(m.entries[1].countText, "2 out of 3 files");
    EXPECT_EQ(m.entries[0].notes, "first\r\nsecond");
    m.entries[2].notes = "<script>bad()</script>\r\nnext";
    return true;
  });
  // Only the two selected stations reach the antenna dialog. The height label is in feet because
  // metresPerUnit is 0.3048. The edited power text is stored in apFiles[0] and printed as "43
  // &amp; up".
  t.ui.antennaDialogs.push_back([](CAntennaModel& m) {
    EXPECT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[1].countText, "2 out of 2 BSs");
    EXPECT_EQ(m.entries[1].frequencyText, "901.000 MHz");
    EXPECT_EQ(m.heightLabel, "Antenna Height(Ft)");
    m.entries[0].power = "43 & up";
    return true;
  });
  // The document is named "Site.vws", which gives the save dialog the initial name "Site.html".
  ASSERT_TRUE(CreateHtmlReport(t.doc, "Site.vws", t.data, 0));
  // The report worker ran exactly once and returned 0.
  ASSERT_EQ(t.ui.workerResults, std::vector<int>{0});
  EXPECT_EQ(t.ui.openedReports, std::vector<std::string>{t.File("SITE.HTML")});
  EXPECT_EQ(t.ui.saveInitialNames, std::vector<std::string>{"Site.html"});
  EXPECT_EQ(t.doc.dataFiles[2].notes, "<script>bad()</script><br>next");
  EXPECT_EQ(t.doc.apFiles[0].power, "43 & up");

  const std::string raw = ReadText(t.File("SITE.HTML"));
  // The raw file has CR LF line ends, which the expected pieces below no longer contain.
  EXPECT_TRUE(Has(raw, "\r\n <html>\r\n <head>"));
  const std::string html = ReportText(t.File("SITE.HTML"));
  // Each section's pictures and legend boxes keep fixed file numbers: path at bmp2, channel
  // coverage at bmp6, levels at bmp9 and overlap at bmp20. The numbered legend boxes follow each
  // picture. Unused east.klf is left out of the path legend.
  for (const char* piece : {
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n <html>\n <head>\n<link href=\"SITE/report.css\" "
           "rel=\"stylesheet\"/>\n<title>Survey Report with Kestrovan Veltrano Software</title>",
           "\n <img height=100 width= 100 src=\"SITE/Logo.bmp\"  align=\"right\">",
           "\n <th align =\"Center\">Selected?</th>",
           "\n <td class=\"Path\\Name\" align =\"Center\"> /logs/north&amp;south.klf</td>",
           "\n <td class= \"Center\" align =\"Center\">first<br>second</td>",
           "\n <td class= \"Center\" align =\"Center\">&lt;script&gt;bad()&lt;/script&gt;<br>next</td>",
           "\n <td class = \"Selected?\" align =\"Center\"> No </td>\n <td class=\"Survey Time\" align "
           "=\"Center\"></td>",
           "\n <td class=\"Name\" align =\"Center\">&lt;script&gt;alert(1)&lt;/script&gt;</td>",
           "\n <td class=\"Channel\" align =\"Center\">262</td>",
           "<td class=\"Freq\" align =\"Center\">902.000</td>",
           "\n <td class=\"Latitude\" align =\"Center\">45.00500</td>\n <td class=\"Longitude\" "
           "align =\"Center\">-73.99500</td>",
           "\n <td class=\"Latitude\" align =\"Center\"> Need More Points</td>",
           "\n <td class=\"Latitude\" align =\"Center\"> Not Enough Points</td>",
           "\n <th align =\"Center\">Height(Ft)</th>",
           "\n <td class=\"Trans. Power(dBm)\" align =\"Center\">43 &amp; up</td>",
           "\n <img height=\"500\" src=\"SITE/bmp2.bmp\" width=\"800\"/>",
           "\n <td class=\"legendText\" align =\"Center\">north&amp;south.klf</td>\n <td class=\"legendText\" "
           "align =\"Center\">west.klf</td>\n </tr>",
           "\n <td class=\"legendLine\">\n <img height=\"18\" src=\"SITE/bmp5.bmp\" width=\"60\"/>",
           "\n <h3>Coverage of Channels </h3>",
           "\n <img height=\"500\" src=\"SITE/bmp6.bmp\" width=\"800\"/>",
           "\n <td class=\"legendColor\"><img height=\"18\" src=\"SITE/bmp7.bmp\" width=\"40\"/></td>\n <td "
           "class=\"legendMAC\" align =\"Center\">    900.000</td>",
           "\n <th class=\"legendMAC\" align =\"Center\"> Freq.(MHz) (N &lt; 20) </th>",
           "SITE/bmp8.bmp\" width=\"40\"/></td>\n <td class=\"legendMAC\" align =\"Center\">    901.000</td>",
           "\n <img height=\"500\" src=\"SITE/bmp9.bmp\" width=\"800\"/>",
           "\n <td class=\"legendText\" align =\"Center\">-120/-111</td>",
           "\n <td class=\"legendText\" align =\"Center\">-39/-30</td>",
           "\n <img height=\"18\" src=\"SITE/bmp19.bmp\" width=\"66\"/>",
           "\n <img height=\"500\" src=\"SITE/bmp20.bmp\" width=\"800\"/>",
           "is larger than -120 dBm. </td>",
           "\n <td class=\"legendLabel\" align =\"Center\">9</td>\n <td class=\"legendLabel\"> &gt;= 10 </td>",
           "\n <img height=\"18\" src=\"SITE/bmp31.bmp\" width=\"66\"/>",
           "\n </body>\n </html>\n",
       })
    EXPECT_TRUE(Has(html, piece)) << piece;
  // Neither the station name nor the edited notes may reach the page unescaped.
  EXPECT_FALSE(Has(html, "<script>"));
  // With ten overlap groups, the last overlap legend box is bmp31, so no reference to bmp32 may
  // appear.
  EXPECT_FALSE(Has(html, "bmp32.bmp"));
  EXPECT_TRUE(Has(html, "Report date: Thu Jan  1 ") || Has(html, "Report date: Wed Dec 31 "));

  // Every referenced picture is in the report's own folder and readable.
  for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 10, 19, 20, 22, 31}) {
    const QImage image(QString::fromStdString(t.File("SITE/bmp" + std::to_string(n) + ".bmp")));
    EXPECT_FALSE(image.isNull()) << n;
  }
  // Main pictures are 800 by 500. Colour legend boxes are 40 by 20, and bmp10 is 20 by 20.
  EXPECT_EQ(QImage(QString::fromStdString(t.File("SITE/bmp2.bmp"))).size(), QSize(800, 500));
  EXPECT_EQ(QImage(QString::fromStdString(t.File("SITE/bmp3.bmp"))).size(), QSize(40, 20));
  EXPECT_EQ(QImage(QString::fromStdString(t.File("SITE/bmp7.bmp"))).size(), QSize(40, 20));
  EXPECT_EQ(QImage(QString::fromStdString(t.File("SITE/bmp10.bmp"))).size(), QSize(20, 20));
  EXPECT_TRUE(std::filesystem::exists(t.File("SITE/report.css")));
  EXPECT_EQ(QImage(QString::fromStdString(t.File("SITE/Logo.bmp"))).size(), QSize(100, 100));
  // The overlap legend's first box (under "1") is colour group 0, the last group 9.
  const QRgb first = QImage(QString::fromStdString(t.File("SITE/bmp22.bmp"))).pixel(5, 5);
  const QRgb last = QImage(QString::fromStdString(t.File("SITE/bmp31.bmp"))).pixel(5, 5);
  EXPECT_LT(qGreen(first), qGreen(last));
  // Progress text starts and ends with fixed messages, and the progress display is hidden once the
  // report is done.
  EXPECT_EQ(t.ui.graphProgress.texts.front(), "Begin to Write A Report...");
  EXPECT_EQ(t.ui.graphProgress.texts.back(), "Launching Report...");
  EXPECT_FALSE(t.ui.graphProgress.visible);
}

// No message-box answers are queued, so the lists show selected items only. Turning showPath off
// removes bmp2, yet the coverage picture is still bmp6. Picture numbers are therefore fixed per
// section and do not shift when a section is skipped.
TEST(SurveyReport, SelectedOnlyListsAndNoPathSectionKeepTheCoveragePictureNumber) {
  SurveyDoc t;
  t.ui.saveFiles.push_back(ChoiceFor(t.File("r.html")));
  t.ui.reportOptionsDialogs.push_back([](CReportOptions& o) {
    EXPECT_TRUE(o.CoverageEnabled() && o.OverlapEnabled());
    o.showPath = false;
    return true;
  });
  ASSERT_TRUE(CreateHtmlReport(t.doc, "r", t.data, 0));
  const std::string html = ReportText(t.File("r.html"));
  // Selected-only lists have no "Selected?" column, no unused file (east.klf) and no unselected
  // station (902 MHz).
  EXPECT_FALSE(Has(html, "Selected?"));
  EXPECT_FALSE(Has(html, "east.klf"));
  EXPECT_FALSE(Has(html, "902.000"));
  EXPECT_FALSE(Has(html, "bmp2.bmp"));
  EXPECT_TRUE(Has(html, "\n <img height=\"500\" src=\"r/bmp6.bmp\" width=\"800\"/>"));
}

// Runs once with a browser launch that succeeds and once with one that fails. The "not opened"
// message must appear only when the launch fails.
TEST(SurveyReport, TheStatusBarSaysWhereItWentAndABrowserThatWillNotStartIsSaid) {
  for (const bool opens : {true, false}) {
    SurveyDoc t;
    t.ui.reportsOpen = opens;
    t.ui.saveFiles.push_back(ChoiceFor(t.File("r.html")));
    t.Answer(false, false);
    const CDataGeo origin = t.doc.viewOrigin, span = t.doc.viewSpan;
    // "Site.a.vws" proposes "Site.html", so the proposed name keeps only the text before the first
    // dot.
    ASSERT_TRUE(CreateHtmlReport(t.doc, "Site.a.vws", t.data, 0));
    ASSERT_EQ(t.ui.saveDialogs.size(), 1u);
    EXPECT_EQ(t.ui.saveDialogs[0].initialName, "Site.html");
    EXPECT_EQ(t.ui.statusTexts, std::vector<std::string>{"Saved the report to " + t.File("r.html")});
    EXPECT_EQ(t.ui.openedReports, std::vector<std::string>{t.File("r.html")});
    const std::string notOpened = FormatText(kReportNotOpenedText, t.File("r.html"));
    EXPECT_EQ(t.ui.HasEvent("message: HTML Report: " + notOpened), !opens);
    // Every picture was fitted to its own shape; the graph keeps the window it showed.
    EXPECT_EQ(t.doc.viewOrigin, origin);
    EXPECT_EQ(t.doc.viewSpan, span);
  }
}

// The report is named "x&<y>#1.html". Its folder keeps that raw name on disk, while the link
// writes '&', '<' and '>' as entities and '#' as %23, so the reference stays text and is not read
// as a fragment.
TEST(SurveyReport, HostileFileNamesStayTextInTheReferences) {
  SurveyDoc t;
  std::filesystem::create_directory(t.dir.Path() / "a&b");
  t.ui.saveFiles.push_back(ChoiceFor((t.dir.Path() / "a&b" / "x&<y>#1.html").string()));
  t.Answer(false, false);
  ASSERT_TRUE(CreateHtmlReport(t.doc, "r", t.data, 0));
  const std::string html = ReportText((t.dir.Path() / "a&b" / "x&<y>#1.html").string());
  EXPECT_TRUE(Has(html, "<link href=\"x&amp;&lt;y&gt;%231/report.css\" rel=\"stylesheet\"/>"));
  EXPECT_TRUE(std::filesystem::exists(t.dir.Path() / "a&b" / "x&<y>#1" / "bmp2.bmp"));
}

TEST(SurveyReport, AFolderThatCannotBeMadeIsSaidAndNothingIsLaunched) {
  SurveyDoc t;
  // A plain file named "blocked" sits where the report's pictures folder must go, so the folder
  // cannot be created.
  t.dir.Write("blocked", {'x'});
  t.ui.saveFiles.push_back(ChoiceFor(t.File("blocked.html")));
  t.Answer(true, true);
  EXPECT_FALSE(CreateHtmlReport(t.doc, "r", t.data, 0));
  // The test expects one error message, no worker started and no HTML file written.
  ASSERT_EQ(t.ui.messages.size(), 1u);
  EXPECT_EQ(t.ui.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(t.ui.workersStarted, 0);
  EXPECT_TRUE(t.ui.openedReports.empty());
  EXPECT_FALSE(std::filesystem::exists(t.File("blocked.html")));
}

TEST(SurveyReport, CancellingTheOptionsWritesAndOpensNothing) {
  SurveyDoc t;
  t.ui.saveFiles.push_back(ChoiceFor(t.File("r.html")));
  // No options callback is queued, and the test treats this as cancelling the options. No worker
  // starts and neither the page nor any picture is written.
  EXPECT_FALSE(CreateHtmlReport(t.doc, "r", t.data, 0));
  EXPECT_EQ(t.ui.workersStarted, 0);
  EXPECT_FALSE(std::filesystem::exists(t.File("r.html")));
  EXPECT_FALSE(std::filesystem::exists(t.File("r/bmp2.bmp")));
}

TEST(SurveyReport, NoStationSelectedWritesTheAntennaHeaderWithoutRowsOrDialog) {
  SurveyDoc t;
  // With every station unselected, the antenna dialog is never run. The antenna table still gets
  // its header row and is closed straight after it.
  for (auto& bs : t.doc.baseStations) bs.isSelected = 0;
  t.ui.saveFiles.push_back(ChoiceFor(t.File("r.html")));
  t.Answer(true, true);
  ASSERT_TRUE(CreateHtmlReport(t.doc, "r", t.data, 0));
  EXPECT_FALSE(t.ui.HasEvent("RunAntennaDialog"));
  const std::string html = ReportText(t.File("r.html"));
  EXPECT_TRUE(Has(html, "\n <th align =\"Center\">Notes</th>\n </tr>\n </table>"));
}

// These cases only: mode 1 enables both choices exactly when flag is set. Modes 2 and 3 enable
// coverage without overlap, and mode 0 with flag clear enables both.
TEST(ReportOptions, ModeAndFlagEnableTheCoverageChoices) {
  struct Case {
    int mode;
    bool flag, coverage, overlap;
  } cases[] = {{1, true, true, true},
               {1, false, false, false},
               {2, true, true, false},
               {3, false, true, false},
               {0, false, true, true}};
  for (const Case& c : cases) {
    CReportOptions o;
    o.mode = c.mode;
    o.flag = c.flag;
    EXPECT_EQ(o.CoverageEnabled(), c.coverage) << c.mode << c.flag;
    EXPECT_EQ(o.OverlapEnabled(), c.overlap) << c.mode << c.flag;
  }
}

// With one entry, Next and Prev leave current at 0. With three entries they wrap: Prev from 0
// gives 2, then two Next calls give 0 and then 1.
TEST(NotesModel, PrevAndNextMoveCyclicallyAndNeedTwoEntries) {
  CFileNotesModel m;
  m.entries.resize(1);
  m.Next();
  m.Prev();
  EXPECT_EQ(m.current, 0);
  m.entries.resize(3);
  m.Prev();
  EXPECT_EQ(m.current, 2);
  m.Next();
  m.Next();
  EXPECT_EQ(m.current, 1);
  // Storing turns both CR LF and a lone LF into <br>. Editing turns <br> back into CR LF.
  EXPECT_EQ(NotesForStoring("a\r\nb\nc"), "a<br>b<br>c");
  EXPECT_EQ(NotesForEditing("a<br>b"), "a\r\nb");
}

namespace {

// A CSD project on a floor plan: two selected channels of 12 points, one of 5.
struct CwDoc : SurveyDoc {
  // Replaces the survey's stations with three channels. The first keeps the fixture's frequency,
  // which the report prints as 900.00000. The unselected third channel has only 5 points. The
  // empty time text makes the notes dialog show "Created: " with nothing after it.
  CwDoc() {
    doc.dataKind = kDataCsd;
    doc.planarPositions = 1;
    doc.metresPerUnit = 1.0;
    // The projection path contains '&' so that the test can check it is printed as &amp;.
    doc.projectionPath = "/maps/floor&1.bpf";
    doc.dataFiles[0].timeText = "";
    doc.baseStations.clear();
    doc.channels.clear();
    Add(doc, Station(Flat(12, -60, 0, 0, 30, 40), Rgb(255, 0, 0)));
    CAPInfo b = Station(Flat(12, -65, 0, 0, 30, 40), Rgb(0, 255, 0));
    b.frequencyMHz = 433.5;
    Add(doc, b);
    CAPInfo c = Station(Flat(5, -65, 0, 0, 30, 40), Rgb(0, 0, 255));
    c.frequencyMHz = 434;
    c.isSelected = 0;
    Add(doc, c);
    doc.apFiles.resize(3);
    DataBoxFromSelected(doc);
    doc.viewOrigin = doc.dataOrigin;
    doc.viewSpan = doc.dataExtent;
  }
};

}  // namespace

// Runs each tree colour mode. The notes dialog lists only the two used files and returns false,
// and the report is still written.
TEST(CwReport, EveryChannelPictureGetsItsOwnNumberAndTheSelectionIsKept) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    CwDoc t;
    t.doc.treeColourMode = mode;
    t.ui.saveFiles.push_back(ChoiceFor(t.File("cw.html")));
    t.Answer(true, true);
    t.ui.fileNotesDialogs.push_back([](CFileNotesModel& m) {
      EXPECT_EQ(m.entries.size(), 2u);  // used files only
      EXPECT_EQ(m.entries[0].created, "Created: ");
      return false;
    });
    ASSERT_TRUE(CreateHtmlReport(t.doc, "cw", t.data, 0));
    ASSERT_EQ(t.ui.workerResults, std::vector<int>{0});
    // Writing the report leaves the channel selection as it was: two selected and the third not.
    EXPECT_EQ(t.doc.baseStations[0].isSelected + t.doc.baseStations[1].isSelected, 2);
    EXPECT_EQ(t.doc.baseStations[2].isSelected, 0);
    const std::string html = ReportText(t.File("cw.html"));
    for (const char* piece : {
             "\n<title>CW Signal Survey Report with Kestrovan Indoor Veltrano Software</title>",
             "\n <img height=100 width= 100 src=\"cw/Logo.bmp\"  align=\"right\">",
             "\n Map/Projection File: /maps/floor&amp;1.bpf",
             "\n <h3>Survey Channel Information</h3>",
             "\n <th align =\"Center\">Height(m)</th>",
             "\n <h3>Survey Path </h3>",
             "\n <img height=\"600\" src=\"cw/bmp2.bmp\" width=\"800\"/>",
             "\n <h3>Coverage of Selected Channels </h3>",
             "\n <h4> Analysis of CW Signal with Carrier Frequency 900.00000 (MHz). </h4>",
             "\n <h4> Analysis of CW Signal with Carrier Frequency 433.50000 (MHz). </h4>",
             "\n <img height=\"600\" src=\"cw/bmp6.bmp\" width=\"800\"/>",
         })
      EXPECT_TRUE(Has(html, piece)) << piece;
    EXPECT_FALSE(Has(html, "Selected?"));
    EXPECT_FALSE(Has(html, "logo.bmp"));
    // The second channel's picture follows the first one's pictures, never on top of them.
    const int second = mode == 2 ? 7 : 8;
    EXPECT_TRUE(Has(html, "\n <img height=\"600\" src=\"cw/bmp" + std::to_string(second) + ".bmp\" width=\"800\"/>"));
    EXPECT_TRUE(std::filesystem::exists(t.File("cw/bmp" + std::to_string(second) + ".bmp")));
  }
}

TEST(CwReport, CombinedAnalysisListsTheBandsHighestFirst) {
  CwDoc t;
  // Turns on the combined analysis of the selected channels. It lists level bands with a colon,
  // such as "-39:-30", and names both selected frequencies.
  t.doc.coverageReady = 1;
  t.ui.saveFiles.push_back(ChoiceFor(t.File("cw.html")));
  t.Answer(true, true);
  ASSERT_TRUE(CreateHtmlReport(t.doc, "cw", t.data, 0));
  const std::string html = ReportText(t.File("cw.html"));
  for (const char* piece : {
           "\n <h4> Analysis of CW Signal of Selected Channels. </h4>",
           "\n <td class=\"legendText\" align =\"Center\">-39:-30</td>",
           "\n <td class=\"legendText\" align =\"Center\">-120:-111</td>",
           "\n <img height=\"18\" src=\"cw/bmp16.bmp\" width=\"66\"/>",
           "Selected Channel(s):\t 900.00000\t 433.50000 (MHz)</td>",
       })
    EXPECT_TRUE(Has(html, piece)) << piece;
}

TEST(SurveyReport, FeetProjectsConvertEveryPositionAndListTheMapSet) {
  SurveyDoc t;
  // Planar positions in a feet project: each position in metres is divided by 0.3048. For example
  // 3.048 m gives 10.000 and (30.48, 60.96) gives 100.000 and 200.000, with the Y axis printed
  // first.
  t.doc.planarPositions = 1;
  t.doc.metresPerUnit = 0.3048;
  t.doc.isMapSet = 1;
  // Two map-set files, the second not selected. The report must list both with index, name and
  // Yes/No.
  t.doc.mapSetFiles = {CDataFile("a&1.gpf", "/maps/a&1.gpf", kProjGpf, 1),
                       CDataFile("b.gpf", "/maps/b.gpf", kProjGpf, 0)};
  t.doc.baseStations[2].position = CDataGeo(30.48, 60.96);  // unselected, fitted: metres
  t.doc.baseStations[0].isLocated = 1;
  t.doc.baseStations[0].position = CDataGeo(3.048, 0);
  t.ui.saveFiles.push_back(ChoiceFor(t.File("feet.html")));
  t.Answer(true, true);
  ASSERT_TRUE(CreateHtmlReport(t.doc, "r", t.data, 0));
  const std::string html = ReportText(t.File("feet.html"));
  for (const char* piece : {
           "\n <h3> Map's Infomation</h3>",
           "\n <td class=\"Index\" align =\"Center\">0</td>\n <td class=\"Path\\Name\" align =\"Center\"> "
           "a&amp;1.gpf</td>"
           "\n <td class = \"Selected?\" align =\"Center\"> Yes </td>",
           "\n <td class=\"Index\" align =\"Center\">1</td>\n <td class=\"Path\\Name\" align =\"Center\"> b.gpf</td>"
           "\n <td class = \"Selected?\" align =\"Center\"> No </td>",
           "\n <th align =\"Center\">Y Axis(Ft)</th>",
           "\n <td class=\"Y Axis\" align =\"Center\">10.000</td>\n <td class=\"X Axis\" align =\"Center\">0.000</td>",
           "\n <td class=\"Y Axis\" align =\"Center\">100.000</td>\n <td class=\"X Axis\" align "
           "=\"Center\">200.000</td>",
           "\n <td class=\"Y Axis\" align =\"Center\">Need More Points</td>",
           "\n <td class=\"X Axis\" align =\"Center\">Not Enough Points</td>",
       })
    EXPECT_TRUE(Has(html, piece)) << piece;
}

TEST(SurveyReport, WithoutCombinedResultsTheLevelSectionsAreLeftOut) {
  SurveyDoc t;
  // Without combined results, the options dialog shows coverage and overlap as disabled. The
  // channel coverage picture bmp6 is still written, but the level and overlap sections are not.
  t.doc.hasResults = 0;
  t.ui.saveFiles.push_back(ChoiceFor(t.File("r.html")));
  t.ui.reportOptionsDialogs.push_back([](CReportOptions& o) {
    EXPECT_FALSE(o.CoverageEnabled() || o.OverlapEnabled());  // disabled, still ticked
    return true;
  });
  ASSERT_TRUE(CreateHtmlReport(t.doc, "r", t.data, 0));
  const std::string html = ReportText(t.File("r.html"));
  EXPECT_TRUE(Has(html, "\n <img height=\"500\" src=\"r/bmp6.bmp\" width=\"800\"/>"));
  EXPECT_FALSE(Has(html, "Coverage of Signal Strength/RSSI"));
  EXPECT_FALSE(Has(html, "Overlap of Selected BSs"));
  EXPECT_EQ(t.ui.graphProgress.texts.back(), "Launching Report...");
}

// A report picture that cannot be written fails the report, with one message.
TEST(SurveyReport, APictureThatCannotBeWrittenFailsTheReport) {
  SurveyDoc t;
  // A folder occupies the path of the first picture, so writing bmp2.bmp fails inside the worker.
  std::filesystem::create_directories(t.dir.Path() / "site" / "bmp2.bmp");  // a folder in the picture's place
  t.ui.saveFiles.push_back(ChoiceFor(t.File("site.html")));
  t.Answer(true, true);
  // CreateHtmlReport still returns true because the worker was started. The failure shows up as a
  // nonzero worker result, a single error message naming bmp2.bmp, no page and no launch.
  ASSERT_TRUE(CreateHtmlReport(t.doc, "site", t.data, 0, false));
  ASSERT_EQ(t.ui.workerResults.size(), 1u);
  EXPECT_NE(t.ui.workerResults[0], 0);
  std::vector<CMessage> errors;
  for (const CMessage& m : t.ui.messages)
    if (m.icon == MsgIcon::Error) errors.push_back(m);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("bmp2.bmp"), std::string::npos) << errors[0].text;
  EXPECT_TRUE(t.ui.openedReports.empty());
  EXPECT_FALSE(std::filesystem::exists(t.File("site.html")));
}

// A report of the other kind would draw nothing it promises: it is refused with a message.
TEST(SurveyReport, AReportOfTheOtherKindIsRefused) {
  {
    SurveyDoc t;
    t.ui.saveFiles.push_back(ChoiceFor(t.File("cw.html")));
    // A fifth argument that does not match the document's data kind is refused before any worker
    // starts. This holds for a CW report on GPS data here and for a survey report on CSD data
    // below.
    EXPECT_FALSE(CreateHtmlReport(t.doc, "cw", t.data, 0, true));
    ASSERT_EQ(t.ui.messages.size(), 1u);
    EXPECT_EQ(t.ui.workersStarted, 0);
  }
  {
    SurveyDoc t;
    t.doc.dataKind = kDataCsd;
    EXPECT_FALSE(CreateHtmlReport(t.doc, "s", t.data, 0, false));
    ASSERT_EQ(t.ui.messages.size(), 1u);
    EXPECT_EQ(t.ui.workersStarted, 0);
    EXPECT_FALSE(std::filesystem::exists(t.File("s")));
  }
}

namespace {

// Every closing tag closes the element opened last; void elements (img, br, link, meta)
// and "<x/>" need none. The mismatches, as "closing </a> in <b>" texts.
std::vector<std::string> MismatchedTags(const std::string& html) {
  static const std::vector<std::string> kVoid = {"img", "br", "link", "meta", "hr", "input"};
  std::vector<std::string> open, errors;
  for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const size_t end = html.find('>', at);
    // A '<' with no '>' after it ends the scan.
    if (end == std::string::npos) break;
    const std::string tag = html.substr(at + 1, end - at - 1);
    // Skips empty tags and declarations such as "<?xml" and "<!".
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    const bool closing = tag[0] == '/';
    const bool selfClosed = tag.back() == '/';
    std::string name;
    // The element name is the run of letters and digits after '<' or '</', lower-cased, so "<th
    // align" gives "th".
    for (size_t k = closing ? 1 : 0; k < tag.size() && std::isalnum(static_cast<unsigned char>(tag[k])); ++k)
      name += char(std::tolower(static_cast<unsigned char>(tag[k])));
    if (!closing) {
      if (!selfClosed && std::find(kVoid.begin(), kVoid.end(), name) == kVoid.end()) open.push_back(name);
    } else if (open.empty() || open.back() != name) {
      errors.push_back("closing </" + name + "> in <" + (open.empty() ? std::string("nothing") : open.back()) + ">");
    } else {
      open.pop_back();
    }
  }
  for (const std::string& name : open) errors.push_back("<" + name + "> never closed");
  return errors;
}

}  // namespace

// Every element of both report kinds, in every colour mode, is closed by its own tag.
TEST(SurveyReport, EveryElementIsClosedByItsOwnTag) {
  // Checks the checker itself on a wrong closing tag before trusting it on the reports.
  EXPECT_FALSE(MismatchedTags("<table><tr><td>1</th></tr></table>").empty());  // the check itself
  for (bool cw : {false, true})
    for (int mode : {0, 1, 2}) {
      // Covers both report kinds in all three colour modes, since each mode changes which coverage
      // pictures and legends are written.
      std::unique_ptr<SurveyDoc> t = cw ? std::make_unique<CwDoc>() : std::make_unique<SurveyDoc>();
      t->doc.treeColourMode = mode;
      t->ui.saveFiles.push_back(ChoiceFor(t->File("r.html")));
      t->Answer(true, true);
      ASSERT_TRUE(CreateHtmlReport(t->doc, "r", t->data, 0));
      ASSERT_EQ(t->ui.workerResults, std::vector<int>{0});
      const std::vector<std::string> errors = MismatchedTags(ReportText(t->File("r.html")));
      EXPECT_TRUE(errors.empty()) << (cw ? "CW" : "survey") << " report, mode " << mode << ": " << errors.size()
                                  << " errors, first " << (errors.empty() ? "" : errors[0]);
    }
}
