// The export options of the batch program: graph bitmap, KML overlay and HTML report.
#include <gtest/gtest.h>

#include <QImage>
#include <QXmlStreamReader>
#include <filesystem>

#include "cli/CliTestSupport.h"

namespace {

// Substring check used for the KML, HTML and stdout checks below.
bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

}  // namespace

// A GPS simulation analysed without --map, writing graph bitmap, KML overlay and HTML report in
// one run with --report.
TEST(ExportOptions, AnalyseWritesTheBitmapTheOverlayAndTheReport) {
  CTempDir dir;
  const std::string folder = dir.File("survey");
  const auto truth = Simulate("gps", folder);
  std::vector<std::string> args{"analyse"};
  for (const auto& log : truth["logs"]) args.push_back(folder + "/" + log.get<std::string>());
  const std::string out = dir.File("out");
  // The KML description holds <, & and > to test escaping, and the notes hold a newline to test
  // the <br> in the report. The antenna fields 43, "12 dBi" and 270 reappear in the report cells
  // checked below.
  args.insert(args.end(), {"--unit", "metres", "-q", "--graph-bmp", out + "/graph.png", "--kml", out + "/Area.KML",
                           "--kml-description", "Drive <1> & more", "--html-report", out + "/Site.HTM", "--notes",
                           "north loop\nsecond line", "--antenna", "0:43:12 dBi:30:270", "--report"});
  const CCliResult r = Cli(args);
  ASSERT_EQ(r.status, 0) << r.err;

  // The typed extension became ".bmp"; a 1200 x 800 picture of the graph.
  EXPECT_FALSE(std::filesystem::exists(out + "/graph.png"));
  // The bitmap is read back from disk; a null image would give a size that fails this check.
  EXPECT_EQ(QImage(QString::fromStdString(out + "/graph.bmp")).size(), QSize(1200, 800));

  const std::string kml = ReadText(out + "/Area.KML");
  QXmlStreamReader xml(QByteArray::fromStdString(kml));
  while (!xml.atEnd()) xml.readNext();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_TRUE(Has(kml, "\n\t<description> Drive &lt;1&gt; &amp; more \n Created Time: "));
  EXPECT_TRUE(Has(kml, "\n\t<name> Area </name>"));
  // The overlay bitmap takes the KML's base name, and the href holds that bare file name.
  EXPECT_TRUE(Has(kml, "\n<href>Area.bmp</href>"));  // the bare name, no blanks around it
  EXPECT_FALSE(QImage(QString::fromStdString(out + "/Area.bmp")).isNull());

  const std::string html = ReadText(out + "/Site.HTM");
  // The stylesheet and images go into a folder named after the report's base name, here Site,
  // which the report links relatively.
  EXPECT_TRUE(Has(html, "<link href=\"Site/report.css\" rel=\"stylesheet\"/>"));
  EXPECT_TRUE(Has(html, "north loop<br>second line</td>"));
  EXPECT_TRUE(Has(html, "<td class=\"Trans. Power(dBm)\" align =\"Center\">43</td>"));
  EXPECT_TRUE(Has(html, "<td class=\"Antenna Type\" align =\"Center\">12 dBi</td>"));
  EXPECT_TRUE(Has(html, "<td class=\"Direction(Deg)\" align =\"Center\">270</td>"));
  for (const char* name : {"report.css", "Logo.bmp", "bmp2.bmp", "bmp3.bmp"})
    EXPECT_TRUE(std::filesystem::exists(out + "/Site/" + name)) << name;
  // With --report, standard output mentions the HTML report.
  EXPECT_TRUE(Has(r.out, "HTML report:"));
}

TEST(ExportOptions, BadExportArgumentsAreUsageErrorsOrRefusals) {
  CTempDir dir;
  // Status 1 although x.vws does not exist: option conflicts are found before the workspace is
  // read.
  EXPECT_EQ(Cli({"open", dir.File("x.vws"), "--kml-name", "a"}).status, 1);  // needs --kml
  EXPECT_EQ(Cli({"open", dir.File("x.vws"), "--html-report", dir.File("r.html"), "--antenna", "0:1:2"}).status, 1);
  EXPECT_EQ(Cli({"open", dir.File("x.vws"), "--html-report", dir.File("r.html"), "--report-kind", "pdf"}).status, 1);
}

// KML needs GPS data, so a CSD survey is refused with status 3 and no KML file.
TEST(ExportOptions, AKmlOfACsdSurveyIsRefused) {
  CTempDir dir;
  const std::string folder = dir.File("survey");
  const auto truth = Simulate("csd", folder);
  std::vector<std::string> args{"analyse"};
  for (const auto& log : truth["logs"]) args.push_back(folder + "/" + log.get<std::string>());
  args.insert(args.end(), {"--map", folder + "/" + truth["map"]["file"].get<std::string>(), "-q", "--no-coverage",
                           "--kml", dir.File("a.kml")});
  const CCliResult r = Cli(args);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(Has(r.err, "--kml: a KML overlay needs a GPS survey."));
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.kml")));
}

// Every output is checked before any is written: a KML refused on CSD data leaves the
// summary, the GeoTIFF and the table unwritten.
TEST(ExportOptions, ARefusedOutputIsFoundBeforeAnyIsWritten) {
  CTempDir dir;
  const std::string folder = dir.File("survey");
  const auto truth = Simulate("csd", folder);
  std::vector<std::string> args{"analyse"};
  for (const auto& log : truth["logs"]) args.push_back(folder + "/" + log.get<std::string>());
  args.insert(args.end(), {"--map", folder + "/" + truth["map"]["file"].get<std::string>(), "-q", "--summary",
                           dir.File("out/s.json"), "--geotiff", dir.File("out/c.tif"), "--table",
                           dir.File("out/t.txt"), "--kml", dir.File("out/k.kml")});
  const CCliResult r = Cli(args);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(Has(r.err, "--kml: a KML overlay needs a GPS survey.")) << r.err;
  // Not even the out folder exists, so all outputs are checked before any folder or file is made.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out"))) << r.err;

  // A report of the other kind likewise.
  args.resize(args.size() - 2);
  args.insert(args.end(), {"--html-report", dir.File("out/r.html"), "--report-kind", "survey"});
  const CCliResult k = Cli(args);
  EXPECT_EQ(k.status, 3) << k.err;
  EXPECT_TRUE(Has(k.err, "--report-kind: A survey report shows the coverage of GPS logs")) << k.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out"))) << k.err;
}

// A report written after opening a saved project names the map the workspace holds.
TEST(ExportOptions, AReportOfAReopenedProjectNamesItsMap) {
  CTempDir dir;
  const std::string folder = dir.File("survey");
  const auto truth = Simulate("csd", folder);
  std::vector<std::string> args{"analyse"};
  for (const auto& log : truth["logs"]) args.push_back(folder + "/" + log.get<std::string>());
  args.insert(args.end(), {"--map", folder + "/" + truth["map"]["file"].get<std::string>(), "-q", "--workspace",
                           dir.File("site.vws")});
  const CCliResult saved = Cli(args);
  ASSERT_EQ(saved.status, 0) << saved.err;
  // The report is made from the workspace alone, with no map argument, so the map it names can
  // only come from what the workspace holds.
  const CCliResult r = Cli({"open", dir.File("site.vws"), "-q", "--html-report", dir.File("r.html")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string html = ReadText(dir.File("r.html"));
  EXPECT_TRUE(Has(html, "Map/Projection File: the map stored in site.vws")) << html.substr(0, 2000);
}
