// The sample surveys a new user sees first: the simulated drive keeps to the streets
// drawn on the simulated map.
#include <gtest/gtest.h>

#include <QImage>

#include "document/TesselDoc.h"
#include "mapping/Coordinates.h"
#include "readers/LogReaders.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tools/SurveySimulator.h"

namespace {

bool IsStreet(QRgb c) {
  // Asphalt and kerb are grey and light; the fields are green-brown and darker.
  return qRed(c) >= 125 && std::abs(qRed(c) - qGreen(c)) <= 6 && std::abs(qRed(c) - qBlue(c)) <= 12;
}

}  // namespace

TEST(SampleSurvey, TheDriveKeepsToTheStreetsOfItsMap) {
  struct Case {
    SurveyKind kind;
    int32_t projection;
  };
  for (const Case& c : {Case{SurveyKind::Gps, kProjGpf}, Case{SurveyKind::Mixed, kProjDpf}}) {
    SCOPED_TRACE(SurveyKindName(c.kind));
    CTempDir dir;
    CSimulatedSurvey survey;
    std::string error;
    ASSERT_TRUE(SimulateSurvey(c.kind, SurveyScale::Small, 1, dir.Path().string(), survey, error)) << error;
    CScriptedUi ui;
    CTesselDoc doc(ui);
    CBinaryFile map;
    ASSERT_TRUE(map.Open(dir.File(survey.map), CBinaryFile::Mode::Read));
    ASSERT_TRUE(doc.ReadProjection(c.projection, map));
    ASSERT_TRUE(doc.mapPicture.IsLoaded());
    const QImage& picture = *doc.mapPicture.picture;
    CBinaryFile log;
    ASSERT_TRUE(log.Open(dir.File(survey.logs[0]), CBinaryFile::Mode::Read));
    CSilentFeedback quiet;
    ASSERT_TRUE(ReadKlfFile(doc, log, quiet));
    ASSERT_GT(doc.gpsPoints.size(), 100u);

    size_t onStreet = 0, diagonal = 0;
    for (const CDataPoint& p : doc.gpsPoints) {
      double x = 0, y = 0;
      GeoToLocal(doc, p.block.longitude, p.block.latitude, x, y);
      const int px = int(x / doc.metresPerPixelX);
      const int py = int(doc.mapHeightPx - y / doc.metresPerPixelY);
      ASSERT_TRUE(picture.rect().contains(px, py)) << px << "," << py;
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) near = near || (picture.rect().contains(px + dx, py + dy) && IsStreet(picture.pixel(px + dx, py + dy)));
      onStreet += near;
      // Off the street grid's lines: on a boulevard.
      diagonal += near && !IsStreet(picture.pixel(px, std::max(py - 8, 0))) && !IsStreet(picture.pixel(std::max(px - 8, 0), py));
    }
    EXPECT_EQ(onStreet, doc.gpsPoints.size());
    EXPECT_GT(diagonal, doc.gpsPoints.size() / 20);  // part of the drive crosses the town diagonally

    // And not everything is street: the map still shows the land between them.
    size_t streetPixels = 0;
    for (int yy = 0; yy < picture.height(); yy += 3)
      for (int xx = 0; xx < picture.width(); xx += 3) streetPixels += IsStreet(picture.pixel(xx, yy));
    EXPECT_LT(streetPixels, size_t(picture.width() / 3) * size_t(picture.height() / 3) / 4);
  }
}
