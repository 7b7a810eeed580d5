/*
 * Checks FillTable, which turns a CTesselData into a CMeasurementTable of heading columns and rows
 * of cells, one layout per data kind (GPS, CSD and mixed). It also checks TableText, which writes
 * a table with the chosen delimiter, headings and quoting, and SaveTableAs, which asks the UI for
 * a file, writes the text and reports the outcome. A cell holds a text flag, its text and layout
 * fields, and TotalWidthChars sums the column widths. Exports are compared byte for byte: each
 * line ends with a delimiter and then CRLF.
 */
#include <gtest/gtest.h>

#include "export/MeasurementTable.h"
#include "model/Receivers.h"
#include "support/CommaLocale.h"

namespace {

std::vector<std::string> Headings(const CMeasurementTable& t) {
  std::vector<std::string> h;
  for (const auto& c : t.columns) h.push_back(c.text);
  return h;
}

std::vector<std::string> Row(const CMeasurementTable& t, size_t r) {
  std::vector<std::string> v;
  // at() makes a missing row throw inside the test instead of reading past the vector.
  for (const auto& c : t.rows.at(r)) v.push_back(c.text);
  return v;
}

// A north-up map 0.01 degrees across with 1 m pixels, so local metres convert back to degrees.
void GeoMap(CTesselData& doc) {
  doc.mapWidthPx = 1000;
  doc.mapHeightPx = 1000;
  doc.metresPerPixelX = 1;
  doc.metresPerPixelY = 1;
  // Starts from all-zero coefficients, so only the four set below are non-zero.
  doc.mapTransform = {};
  doc.mapTransform[1] = 100000;             // x = 100000 * lon + m3
  doc.mapTransform[3] = -100000 * -1.0;     // lon -1 at the left edge
  doc.mapTransform[4] = -100000;            // y = -100000 * lat + m7
  doc.mapTransform[7] = 100000 * 51.01;     // lat 51.01 at the top edge
}

}  // namespace

// The point without readings still gives one row, with empty frequency and RSSI cells and "N/A"
// for fix kind 7. The second point gives one row per reading, and each row repeats the point index
// 1, its position and "3D" for fix kind 2, making 1 + 3 = 4 rows.
TEST(MeasurementTable, GpsPointsGiveOneRowPerReading) {
  CTesselData doc;
  doc.dataKind = kDataGps;
  CDataPoint empty;
  empty.block.latitude = 51.123456;
  empty.block.longitude = -1.5;
  empty.block.fixKind = 7;
  CDataPoint three;
  three.block.latitude = 52;
  three.block.longitude = 3.25;
  three.block.fixKind = 2;
  for (int i = 0; i < 3; ++i) {
    CDssData r;
    r.frequencyMHz = 450.0125 + i;
    r.rssi = int16_t(-70 - i);
    three.readings.push_back(r);
  }
  doc.gpsPoints = {empty, three};
  CMeasurementTable t = FillTable(doc);
  EXPECT_EQ(Headings(t), (std::vector<std::string>{"#", "Frequency", "Lon", "Lat", "GPS", "RSSI"}));
  EXPECT_EQ(t.TotalWidthChars(), 53);
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_EQ(Row(t, 0), (std::vector<std::string>{"0", "", "-1.50000", "51.12346", "N/A", ""}));
  EXPECT_EQ(t.rows[0][1].align, 0);
  EXPECT_EQ(Row(t, 1), (std::vector<std::string>{"1", "450.0125 MHz", "3.25000", "52.00000", "3D", " -70.0"}));
  EXPECT_EQ(Row(t, 3)[0], "1");
  EXPECT_EQ(Row(t, 3)[5], " -72.0");
  // The frequency cell is flagged as text and the RSSI cell is not; this flag decides which cells
  // get quoted on export.
  EXPECT_EQ(t.rows[1][1].isText, 1);
  EXPECT_EQ(t.rows[1][5].isText, 0);
}

TEST(MeasurementTable, CsdReadingsShowUnitsAveragesAndTimes) {
  CTesselData doc;
  doc.dataKind = kDataCsd;
  doc.metresPerUnit = 0.3048;
  CAPInfo bs;
  bs.frequencyMHz = 900;
  // The first constructor argument is y and the second is x, so after dividing by 0.3048 the row
  // shows X 20.0 and Y 10.0.
  for (int m = 0; m < 4; ++m) bs.rawReadings.emplace_back(0.3048 * 10, 0.3048 * (20 + m), -60 - m, 1);
  bs.points = {CData(0, 0, -61.4, 3), CData(0, 0, -63, 5)};
  CChanInfo ch;
  CTimeData t;
  t.hour = 7, t.minute = 5, t.second = 9, t.day = 3, t.month = 2, t.year = 28;
  ch.readingTimes.assign(4, t);
  doc.baseStations = {bs, bs};
  doc.channels = {ch, ch};
  // The first station keeps 4 raw rows and the second keeps 3, so the table has 7 rows.
  doc.baseStations[1].rawReadings.pop_back();

  CMeasurementTable table = FillTable(doc);
  EXPECT_EQ(Headings(table),
            (std::vector<std::string>{"#", "Freq(MHz)", "X(ft)", "Y(ft)", "Sr", "Sa", "N", "Time", "Date"}));
  EXPECT_EQ(table.TotalWidthChars(), 62);
  ASSERT_EQ(table.rows.size(), 7u);
  // An averaged point's rounded RSSI (-61.4 to -61) and count 3 appear only on the first raw row
  // it covers. Rows inside it get " ", and the date reads month/day/year.
  EXPECT_EQ(Row(table, 0),
            (std::vector<std::string>{"0", "900.0000", "20.0", "10.0", "-60", "-61", "3", "07:05:09", "02/03/2008"}));
  EXPECT_EQ(Row(table, 1)[5], " ");
  EXPECT_EQ(Row(table, 2)[6], " ");
  EXPECT_EQ(Row(table, 3)[5], "-63");  // the second averaged point starts at raw reading 3
  EXPECT_EQ(Row(table, 3)[6], "5");
  EXPECT_EQ(Row(table, 4)[0], "3");  // k * n + m with n = 3 for the second station

  // Units of 1 m switch the headings to metres. A GPS-flagged CSD location on a georeferenced map
  // puts Lon in column 4 and widens the table from 62 to 82.
  doc.metresPerUnit = 1.0;
  EXPECT_EQ(Headings(FillTable(doc))[2], "X(m)");
  doc.csdLocations.emplace_back();
  doc.csdLocations[0].block.isGps = 1;
  GeoMap(doc);
  CMeasurementTable withGeo = FillTable(doc);
  EXPECT_EQ(withGeo.TotalWidthChars(), 82);
  EXPECT_EQ(Headings(withGeo)[4], "Lon");
}

TEST(MeasurementTable, MixedProjectsListAveragedPointsInDegrees) {
  CTesselData doc;
  doc.dataKind = kDataMixed;
  GeoMap(doc);
  CAPInfo bs;
  bs.frequencyMHz = 869.0125;
  // At 1 m pixels, x 250 gives lon -1 + 250 / 100000 = -0.99750, and y 500 gives lat 51.01 - 500 /
  // 100000 = 51.00500.
  bs.points = {CData(500, 250, -71.6, 4)};
  doc.baseStations = {bs};
  doc.channels.resize(1);
  CMeasurementTable t = FillTable(doc);
  EXPECT_EQ(t.TotalWidthChars(), 45);
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(Row(t, 0), (std::vector<std::string>{"0", "869.01250", "-0.99750", "51.00500", "-72", "4"}));

  CTableSaveOptions options;
  options.delimiterChoice = 1;
  // Choice 1 uses commas, and by default headings are written and text cells quoted, so
  // "Freq(MHz)" is quoted while numbers are not.
  EXPECT_EQ(TableText(t, options),
            "\"#\",\"Freq(MHz)\",\"Lon\",\"Lat\",\"RSSI\",\"N\",\r\n0,\"869.01250\",-0.99750,51.00500,-72,4,\r\n");
}

// The second receiver's readings show their carrier's frequency, and under a comma-decimal
// locale every number keeps its '.', so the comma-delimited text keeps its columns.
TEST(MeasurementTable, SecondReceiverReadingsShowTheCarrierFrequencyWithADecimalPoint) {
  CCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh installs locales-all)";
  CTesselData doc;
  doc.dataKind = kDataGps;
  CDataPoint point;
  point.block.latitude = 51.5;
  point.block.longitude = -0.25;
  point.block.fixKind = 2;
  for (double f : {852.55, 852.55 + kSecondReceiverOffsetMHz}) {
    CDssData r;
    r.frequencyMHz = f;
    r.rssi = -70;
    point.readings.push_back(r);
  }
  doc.gpsPoints = {point};
  const CMeasurementTable t = FillTable(doc);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(Row(t, 0)[1], "852.5500 MHz");
  EXPECT_EQ(Row(t, 1)[1], "852.5500 MHz");
  CTableSaveOptions o;
  o.delimiterChoice = 1;
  o.includeHeadings = false;
  o.quoteStrings = false;
  // With headings and quoting off, both rows come out plain and every decimal uses '.', so commas
  // appear only between columns.
  EXPECT_EQ(TableText(t, o),
            "0,852.5500 MHz,-0.25000,51.50000,3D, -70.0,\r\n0,852.5500 MHz,-0.25000,51.50000,3D, -70.0,\r\n");
}

TEST(MeasurementTable, ExportDelimitersAndOptions) {
  CMeasurementTable t;
  t.columns = {{1, "A", 5, 2}, {0, "B", 5, 2}};
  t.rows = {{{1, "x \"y\"", 5, 2}, {0, "1", 5, 2}}};
  struct Case {
    int choice;
    std::string other;
    bool headings, quotes;
    std::string text;
  } cases[] = {
      {0, "", true, false, "A\tB\t\r\nx \"y\"\t1\t\r\n"},
      {2, "", false, true, "\"x \"y\"\" 1 \r\n"},
      {3, "", false, false, "x \"y\" 1 \r\n"},
      {3, ";|", false, false, "x \"y\";1;\r\n"},
  };
  for (const auto& c : cases) {
    CTableSaveOptions o;
    o.delimiterChoice = c.choice;
    o.otherText = c.other;
    o.includeHeadings = c.headings;
    o.quoteStrings = c.quotes;
    EXPECT_EQ(TableText(t, o), c.text) << c.choice;
  }
}

// CSD and mixed projects list station data, so without stations they give no rows. GPS gives one
// row per point, even for default points.
TEST(MeasurementTable, ProjectsWithoutStationsGiveEmptyTablesExceptGps) {
  CTesselData doc;
  doc.dataKind = kDataCsd;
  EXPECT_TRUE(FillTable(doc).rows.empty());
  doc.dataKind = kDataMixed;
  EXPECT_TRUE(FillTable(doc).rows.empty());
  doc.dataKind = kDataGps;
  doc.gpsPoints.resize(2);
  EXPECT_EQ(FillTable(doc).rows.size(), 2u);
}

#include "document/TesselDoc.h"
#include "export/TableExport.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

TEST(TableExport, WritesTheChosenFileOrSaysWhyNot) {
  // The extension is replaced by .txt, or .txt is appended when there is none.
  EXPECT_EQ(ProposedTableFileName("survey.vws"), "survey.txt");
  EXPECT_EQ(ProposedTableFileName("Untitled"), "Untitled.txt");
  CScriptedUi ui;
  CTesselDoc doc(ui);
  doc.dataKind = kDataGps;
  doc.gpsPoints.resize(1);
  CTempDir dir;
  // The queue holds three answers, used in order: a writable file, a file in a directory that does
  // not exist, and a cancel.
  ui.saveFiles = {ChoiceFor(dir.File("t.txt")), ChoiceFor(dir.File("no/such/t.txt")), std::nullopt};
  CTableSaveOptions options;
  EXPECT_TRUE(SaveTableAs(doc, options, "drive.vws"));
  ASSERT_EQ(ui.saveDialogs.size(), 1u);
  EXPECT_EQ(ui.saveDialogs[0].initialName, "drive.txt");
  EXPECT_EQ(ui.statusTexts, std::vector<std::string>{"Saved the table to " + dir.File("t.txt")});
  std::vector<uint8_t> bytes = ReadFileBytes(dir.File("t.txt"));
  // The default options give tabs, headings and quoted text cells. The default point shows
  // position 0 and GPS "No".
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "\"#\"\t\"Frequency\"\t\"Lon\"\t\"Lat\"\t\"GPS\"\t\"RSSI\"\t\r\n0\t\"\"\t0.00000\t0.00000\t\"No\"\t\t\r\n");
  EXPECT_FALSE(SaveTableAs(doc, options, "drive.vws"));
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{"Error opening file " + dir.File("no/such/t.txt") + "."});
  EXPECT_EQ(ui.messages[0].title, "File open error");
  EXPECT_EQ(ui.statusTexts.size(), 1u);  // a file not written is not reported as saved
  // The third dialog is cancelled, so the call returns false and writes nothing.
  EXPECT_FALSE(SaveTableAs(doc, options, "drive.vws"));
  EXPECT_EQ(ui.saveFilters.back(), "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
}
