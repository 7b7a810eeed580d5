/*
 * Checks that EncodeWorkspace and DecodeWorkspace agree for both workspace variants: a fixture
 * project from FillSampleProject is encoded, decoded into a fresh CTesselData, and its re-encoding
 * is compared with the first bytes. Decoder messages collect in a CRecordingFeedback, whose texts
 * show whether anything was reported. Further tests cut files short to reach the optional trailing
 * sections, check fixed header bytes and block sizes, and corrupt bytes to see damaged input
 * refused. Two restore helpers, the save path and the overlap colours, are checked at the end.
 */
#include <gtest/gtest.h>

#include <random>

#include "model/ByteIo.h"
#include "support/RecordingFeedback.h"
#include "tools/ProjectFixtures.h"
#include "workspace/WorkspaceFormat.h"
#include "workspace/WorkspaceRestore.h"

namespace {

// Fills n bytes with i*13+1 kept to its low byte, so i = 20 gives 261, stored as 5; the varying
// content makes a shifted or dropped image byte show up in the comparisons.
std::vector<uint8_t> FakeImage(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 13 + 1);
  return bytes;
}

// One round-trip case: the variant to encode with, whether the fixture adds results and a map set,
// and the projection type written into the project before encoding.
struct Variant {
  WorkspaceVariant variant;
  bool results;
  bool mapSet;
  int32_t projectionType;
};

// Encoding what was decoded gives back the same bytes: every stored member came back.
void ExpectRoundTrip(const Variant& v) {
  CTesselData doc;
  CProjectFixtureOptions o;
  o.results = v.results;
  o.mapSet = v.mapSet;
  o.mapImage = FakeImage(333);
  FillSampleProject(doc, o);
  doc.projectionType = v.projectionType;
  std::vector<uint8_t> bytes = EncodeWorkspace(doc, v.variant);

  CTesselData back;
  CRecordingFeedback feedback;
  CWorkspaceReadResult r = DecodeWorkspace(bytes, v.variant, back, feedback);
  ASSERT_EQ(r.status, WorkspaceReadStatus::Ok) << r.detail;
  // A well-formed file must decode without any feedback text.
  EXPECT_TRUE(feedback.Texts().empty());
  // Comparing the re-encoding with the original bytes covers every member the format stores
  // without listing them; the checks below then confirm the decoder filled the project itself.
  EXPECT_EQ(EncodeWorkspace(back, v.variant), bytes);
  EXPECT_EQ(r.hadMapSet, v.mapSet);
  EXPECT_TRUE(r.hadPathModes);
  EXPECT_TRUE(r.hadReliabilities);

  // Spot checks that the reader filled the project itself.
  EXPECT_EQ(back.baseStations.size(), doc.baseStations.size());
  // The decoder keeps one channel per station, so the channel count is compared with the station
  // count.
  EXPECT_EQ(back.channels.size(), doc.baseStations.size());
  EXPECT_EQ(back.baseStations[1].name, doc.baseStations[1].name);
  EXPECT_EQ(back.baseStations[2].points[3].reliability, doc.baseStations[2].points[3].reliability);
  EXPECT_EQ(back.baseStations[0].markerIcon, doc.baseStations[0].markerIcon);
  EXPECT_EQ(back.panel.viewOptionsExpanded, 1);
  EXPECT_EQ(back.graph.showMap, 1);
  EXPECT_EQ(back.readingsAll.size(), doc.readingsAll.size());
  EXPECT_EQ(back.pathPointSpeeds, doc.pathPointSpeeds);
  EXPECT_EQ(back.dataFiles[2].fileType, kFileCsd);
  // Only variant C carries the sample locations, survey note and data kind; variant G leaves the
  // locations empty and the data kind at kDataNone.
  if (v.variant == WorkspaceVariant::C) {
    ASSERT_EQ(back.csdLocations.size(), doc.csdLocations.size());
    EXPECT_EQ(back.csdLocations[3].block, doc.csdLocations[3].block);
    EXPECT_EQ(back.csdLocations[1].samples[2].samplesRaw, doc.csdLocations[1].samples[2].samplesRaw);
    EXPECT_EQ(back.surveyNote, doc.surveyNote);
    EXPECT_EQ(back.dataKind, kDataMixed);
  } else {
    EXPECT_EQ(back.baseStations[1].workValues, doc.baseStations[1].workValues);
    EXPECT_TRUE(back.csdLocations.empty());
    EXPECT_EQ(back.dataKind, kDataNone);  // the variant does not carry it
  }
  ASSERT_EQ(back.gpsPoints.size(), doc.gpsPoints.size());
  EXPECT_EQ(back.gpsPoints[4].block, doc.gpsPoints[4].block);
  if (v.results) {
    EXPECT_EQ(back.gridSnr, doc.gridSnr);
    EXPECT_EQ(back.overlapPositions2.size(), doc.overlapPositions2.size());
  }
  if (v.mapSet) {
    EXPECT_EQ(back.isMapSet, 1);
    EXPECT_EQ(back.mapSetFiles.size(), 3u);
    EXPECT_EQ(back.mapSetFiles[1].fileType, 1);
    EXPECT_EQ(back.mapSet.imageBytes, doc.mapSet.imageBytes);
  }
  // The map image is compared for DPF and CPF in both variants, and for BPF only in variant C;
  // other projection types skip this check.
  if (v.projectionType == kProjDpf || v.projectionType == kProjCpf ||
      (v.projectionType == kProjBpf && v.variant == WorkspaceVariant::C)) {
    EXPECT_EQ(back.mapImageBytes, doc.mapImageBytes);
    EXPECT_EQ(back.mapLoaded, 1);
  }
}

}  // namespace

TEST(WorkspaceFormat, RoundTripsEveryStoredMember) {
  // Both variants with and without results and map sets, plus the plain numeric types 1 and 0, for
  // which the map image check is skipped.
  const Variant cases[] = {
      {WorkspaceVariant::C, true, false, kProjDpf},  {WorkspaceVariant::C, false, false, kProjCpf},
      {WorkspaceVariant::C, true, true, kProjBpf},   {WorkspaceVariant::G, true, false, kProjDpf},
      {WorkspaceVariant::G, false, true, kProjCpf},  {WorkspaceVariant::G, true, false, 1},
      {WorkspaceVariant::C, false, false, 0},
  };
  for (const auto& v : cases) {
    // Labels any failure inside ExpectRoundTrip with the case that produced it.
    SCOPED_TRACE(::testing::Message() << "variant " << int(v.variant) << " results " << v.results << " set "
                                      << v.mapSet << " type " << v.projectionType);
    ExpectRoundTrip(v);
  }
}

TEST(WorkspaceFormat, StartsWithTheMagicAndTheProjectionType) {
  CTesselData doc;
  doc.projectionType = kProjDpf;
  auto c = EncodeWorkspace(doc, WorkspaceVariant::C);
  auto g = EncodeWorkspace(doc, WorkspaceVariant::G);
  // The two variants' four-byte openings differ only in their first byte.
  EXPECT_EQ((std::vector<uint8_t>(c.begin(), c.begin() + 4)), (std::vector<uint8_t>{0x31, 0x53, 0x57, 0x56}));
  EXPECT_EQ((std::vector<uint8_t>(g.begin(), g.begin() + 4)), (std::vector<uint8_t>{0x20, 0x53, 0x57, 0x56}));
  // Read as little-endian 32-bit values, the same four bytes equal the variant magic constants.
  EXPECT_EQ(le::U32(c.data()), kWorkspaceMagicC);
  EXPECT_EQ(le::U32(g.data()), kWorkspaceMagicG);
  EXPECT_EQ(le::I32(c.data() + 4), kProjDpf);
  // The DPF block opens with its 145-byte header.
  EXPECT_EQ(le::I32(c.data() + 8), 145);
  EXPECT_EQ((std::vector<uint8_t>(c.begin() + 12, c.begin() + 16)), (std::vector<uint8_t>{0x20, 0x46, 0x50, 0x44}));
  // The 16-bit fields at offsets 16 and 18 of the DPF header hold 1 and 0 for an empty project.
  EXPECT_EQ(le::U16(c.data() + 16), 1);
  EXPECT_EQ(le::U16(c.data() + 18), 0);
}

// Channel numbers 300 and 262 do not fit a byte, so the encoder must add the section holding full
// numbers; 7 fits and checks that small numbers survive alongside.
TEST(WorkspaceFormat, FullChannelNumbersFollowEverySectionAndOlderFilesKeepTheLowByte) {
  CTesselData doc;
  doc.baseStations.resize(2);
  doc.channels.resize(2);
  doc.baseStations[0].channelNumber = 300;
  doc.baseStations[1].channelNumber = 7;
  doc.gpsPoints.resize(1);
  CDssData r;
  r.channelNumber = 262;
  doc.gpsPoints[0].readings.push_back(r);
  for (auto variant : {WorkspaceVariant::C, WorkspaceVariant::G}) {
    SCOPED_TRACE(variant == WorkspaceVariant::C ? "C" : "G");
    const std::vector<uint8_t> bytes = EncodeWorkspace(doc, variant);
    CTesselData back;
    CRecordingFeedback fb;
    ASSERT_EQ(DecodeWorkspace(bytes, variant, back, fb).status, WorkspaceReadStatus::Ok);
    EXPECT_EQ(back.baseStations[0].channelNumber, 300);
    EXPECT_EQ(back.baseStations[1].channelNumber, 7);
    EXPECT_EQ(back.gpsPoints[0].readings[0].channelNumber, 262);
    EXPECT_EQ(back.isMapSet, 0);
    EXPECT_EQ(EncodeWorkspace(back, variant), bytes);

    // The same project with numbers that fit a byte is written as before, without the
    // section; it ends where the optional map-set block would start.
    CTesselData small;
    small.baseStations.resize(2);
    small.channels.resize(2);
    small.gpsPoints = doc.gpsPoints;
    // 262 & 0xFF is 6 and 300 & 0xFF is 44, the low bytes the main sections keep.
    small.gpsPoints[0].readings[0].channelNumber = 262 & 0xFF;
    small.baseStations[0].channelNumber = 300 & 0xFF;
    small.baseStations[1].channelNumber = 7;
    const std::vector<uint8_t> old = EncodeWorkspace(small, variant);
    // The full-number section makes the first encoding strictly longer than the byte-sized one.
    ASSERT_LT(old.size(), bytes.size());
    // An older file (the bytes up to that point) restores the low bytes.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(old.size()));
    CTesselData oldBack;
    ASSERT_EQ(DecodeWorkspace(cut, variant, oldBack, fb).status, WorkspaceReadStatus::Ok);
    EXPECT_EQ(oldBack.baseStations[0].channelNumber, 44);
    EXPECT_EQ(oldBack.gpsPoints[0].readings[0].channelNumber, 6);
    // A reader that stops after the map-set block reads the empty block that keeps its place.
    CTesselData mapSetOnly;
    // Without the final 18 bytes (4+4+4+4+2) the full numbers are not read, yet the map-set block
    // is still reported and station 0 falls back to 44.
    auto result = DecodeWorkspace(std::vector<uint8_t>(bytes.begin(), bytes.end() - 4 - 4 - 4 - 4 - 2), variant,
                                  mapSetOnly, fb);
    EXPECT_EQ(result.status, WorkspaceReadStatus::Ok);
    EXPECT_TRUE(result.hadMapSet);
    EXPECT_EQ(mapSetOnly.baseStations[0].channelNumber, 44);
  }
}

// Variant C fills a station's work values from its channel's grid only when the grid has
// gridRows*gridCols values: 9 for channel 0's 3-by-3 grid, while channel 1's 2 values leave
// station 1 empty.
TEST(WorkspaceFormat, VariantCRestoresStationGridsFromTheirChannels) {
  CTesselData doc;
  doc.baseStations.resize(2);
  doc.channels.resize(2);
  for (auto& bs : doc.baseStations) bs.gridRows = bs.gridCols = 3;
  doc.channels[0].gridValues = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  doc.channels[1].gridValues = {1, 2};  // not the station's grid: the station stays without one
  doc.baseStations[0].workValues = doc.channels[0].gridValues;
  CTesselData back;
  CRecordingFeedback fb;
  ASSERT_EQ(DecodeWorkspace(EncodeWorkspace(doc, WorkspaceVariant::C), WorkspaceVariant::C, back, fb).status,
            WorkspaceReadStatus::Ok);
  EXPECT_EQ(back.baseStations[0].workValues, doc.channels[0].gridValues);
  EXPECT_TRUE(back.baseStations[1].workValues.empty());
  // A bitmap appears only for the station that got work values back.
  RestoreStationBitmaps(back, -120, -30);
  EXPECT_TRUE(back.baseStations[0].coverageBitmap);
  EXPECT_FALSE(back.baseStations[1].coverageBitmap);
}

// A location whose block has sampleCount 3 still adds 128 sample bytes, room for 64 two-byte
// samples, on top of the location block and its fixed fields.
TEST(WorkspaceFormat, SampleBlocksAlwaysCarryAllSixtyFourSamples) {
  CTesselData doc;
  CDataLocation loc;
  CCsdData block;
  block.sampleCount = 3;
  loc.samples.push_back(block);
  doc.csdLocations.push_back(loc);
  CTesselData empty;
  auto with = EncodeWorkspace(doc, WorkspaceVariant::C);
  auto without = EncodeWorkspace(empty, WorkspaceVariant::C);
  EXPECT_EQ(with.size() - without.size(), LOCATIONBLOCK::kSize + 4 + 4 + 8 + 2 + 128);
}

TEST(WorkspaceFormat, AThreeMapSetStoresFourEntriesPerArray) {
  CTesselData doc;
  CProjectFixtureOptions o;
  o.results = false;
  o.mapSet = true;
  o.mapSetMaps = 3;
  o.mapImage = FakeImage(10);
  FillSampleProject(doc, o);
  CTesselData noSet;
  // A copy of the same options with mapSet cleared, so the two projects differ only in the map
  // set.
  FillSampleProject(noSet, [&] {
    auto p = o;
    p.mapSet = false;
    return p;
  }());
  // With the same projection block in both, the size difference is the map-set block alone.
  doc.projectionType = noSet.projectionType = kProjDpf;  // the same projection block in both
  size_t block = EncodeWorkspace(doc, WorkspaceVariant::C).size() - EncodeWorkspace(noSet, WorkspaceVariant::C).size();
  size_t files = 0;
  // Four strings (count, characters, terminating zero each) and isUsed.
  for (const auto& f : doc.mapSetFiles) files += 4 * (4 + 1) + f.fileName.size() + f.filePath.size() + 4;
  size_t expected = 1 + 4 + files + 4 * 16 * 8 + 6 * 4 * 8 + 4 + 2 * 16 * 8 + 4 * 8 + 2 * 4 * 24 + 4 + 30 + 4 * 4 +
                    3 * 8;  // three width/height pairs
  EXPECT_EQ(block, expected);
}

TEST(WorkspaceFormat, OlderFilesEndingBeforeTheTrailingSectionsKeepThePresetValues) {
  CTesselData doc;
  CProjectFixtureOptions o;
  o.results = true;
  FillSampleProject(doc, o);
  std::vector<uint8_t> full = EncodeWorkspace(doc, WorkspaceVariant::C);
  // Where row 17 starts: the full file less the path modes, ranges and reliabilities.
  size_t reliabilities = 0;
  for (const auto& bs : doc.baseStations) reliabilities += bs.points.size() * 8;
  size_t row18End = full.size();
  // The tail is 8 bytes per point reliability, 5*4 and 8*8 bytes; for 10 points in all, row 17
  // starts 80 + 20 + 64 = 164 bytes before the end.
  size_t row17Start = row18End - reliabilities - 5 * 4 - 8 * 8;

  struct Case {
    size_t end;
    bool pathModes;
    bool reliabilities;
  } cases[] = {{row17Start, false, false}, {row17Start + 4, true, false}, {row18End, true, true}};
  for (const auto& c : cases) {
    std::vector<uint8_t> old(full.begin(), full.begin() + long(c.end));
    CTesselData back;
    // Preset values the decoder must leave alone when the sections holding them are missing.
    back.pathModeAveraged = 0;
    back.marginReliability = 0.33;
    back.isMapSet = 0;
    CRecordingFeedback fb;
    CWorkspaceReadResult r = DecodeWorkspace(old, WorkspaceVariant::C, back, fb);
    ASSERT_EQ(r.status, WorkspaceReadStatus::Ok) << c.end << " " << r.detail;
    EXPECT_EQ(r.hadPathModes, c.pathModes);
    EXPECT_EQ(r.hadReliabilities, c.reliabilities);
    // Only a file with reliabilities replaces 0.33 with 0.8 and sets pathModeAveraged to 1; the
    // path-mode-only cut leaves both presets.
    EXPECT_EQ(back.marginReliability, c.reliabilities ? 0.8 : 0.33);
    EXPECT_EQ(back.pathModeAveraged, c.reliabilities ? 1 : 0);
    EXPECT_EQ(back.baseStations[0].points[0].reliability,
              c.reliabilities ? doc.baseStations[0].points[0].reliability : 0.0);
    EXPECT_EQ(back.isMapSet, 0);
  }
}

TEST(WorkspaceFormat, VariantGWithoutItsChannelListStillPairsStationsWithChannels) {
  CTesselData doc;
  CProjectFixtureOptions o;
  o.results = false;
  FillSampleProject(doc, o);
  CTesselData noChannels;
  FillSampleProject(noChannels, o);
  // Encoding without channels and dropping the last 4 bytes gives a variant G file that ends
  // before its channel list.
  noChannels.channels.clear();
  std::vector<uint8_t> full = EncodeWorkspace(doc, WorkspaceVariant::G);
  std::vector<uint8_t> cut = EncodeWorkspace(noChannels, WorkspaceVariant::G);
  cut.resize(cut.size() - 4);  // an older file ends before the channel list
  CTesselData back;
  CRecordingFeedback fb;
  CWorkspaceReadResult r = DecodeWorkspace(cut, WorkspaceVariant::G, back, fb);
  ASSERT_EQ(r.status, WorkspaceReadStatus::Ok) << r.detail;
  EXPECT_FALSE(r.hadChannels);
  // The decoder builds one channel per station and takes each channel's frequency from its
  // station.
  ASSERT_EQ(back.channels.size(), back.baseStations.size());
  EXPECT_EQ(back.channels[2].frequencyMHz, back.baseStations[2].frequencyMHz);
  EXPECT_GT(full.size(), cut.size());
}

TEST(WorkspaceFormat, AnUnsupportedProjectionTypeCodeIsRefused) {
  for (int32_t type : {kProjDpf, kProjBpf}) {
    CTesselData doc;
    doc.projectionType = type;
    // Code 2 is refused for both DPF and BPF blocks, with UnsupportedType and exactly one feedback
    // message.
    doc.projectionTypeCode = 2;
    CTesselData back;
    CRecordingFeedback fb;
    auto r = DecodeWorkspace(EncodeWorkspace(doc, WorkspaceVariant::C), WorkspaceVariant::C, back, fb);
    EXPECT_EQ(r.status, WorkspaceReadStatus::UnsupportedType);
    EXPECT_EQ(fb.Texts(), std::vector<std::string>{"Unsupported HWS Filetype. May be for a different product."});
  }
}

TEST(WorkspaceFormat, EveryTruncationAndCorruptionIsRefusedOrReadSafely) {
  CTesselData doc;
  CProjectFixtureOptions o;
  o.stations = 2;
  o.rawReadingsPerStation = 4;
  o.pointsPerStation = 3;
  o.gpsPoints = 2;
  o.csdLocations = 2;
  o.gridRows = 2;
  o.gridCols = 2;
  o.mapSet = true;
  o.mapSetMaps = 2;
  o.mapImage = FakeImage(7);
  FillSampleProject(doc, o);
  for (auto variant : {WorkspaceVariant::C, WorkspaceVariant::G}) {
    std::vector<uint8_t> full = EncodeWorkspace(doc, variant);
    size_t ok = 0;
    // Decodes every proper prefix of the full file, from empty up to one byte short, counting
    // those accepted as Ok.
    for (size_t end = 0; end < full.size(); ++end) {
      std::vector<uint8_t> cut(full.begin(), full.begin() + long(end));
      CTesselData back;
      CRecordingFeedback fb;
      auto r = DecodeWorkspace(cut, variant, back, fb);
      if (r.status == WorkspaceReadStatus::Ok) ++ok;
    }
    // Only the ends at the optional sections open: before row 17, after the first path
    // mode, before the channels (G) and before the map-set block.
    EXPECT_LE(ok, 4u);
    EXPECT_GE(ok, 2u);

    // The fixed seed 7 makes the 3000 trials repeat exactly; each overwrites one to four random
    // bytes.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 3000; ++trial) {
      std::vector<uint8_t> bad = full;
      int flips = 1 + int(rng() % 4);
      for (int f = 0; f < flips; ++f) bad[rng() % bad.size()] = uint8_t(rng());
      CTesselData back;
      CRecordingFeedback fb;
      auto r = DecodeWorkspace(bad, variant, back, fb);
      // A corrupted file may still decode, but then stations and channels must stay paired; the
      // other outcomes must only return without crashing.
      if (r.status == WorkspaceReadStatus::Ok) {
        EXPECT_EQ(back.channels.size(), back.baseStations.size());
      }
    }
  }
}

TEST(WorkspaceFormat, HugeCountsAreRefusedBeforeAnyAllocation) {
  CTesselData doc;
  std::vector<uint8_t> bytes = EncodeWorkspace(doc, WorkspaceVariant::C);
  // The data-file count sits right after the magic and type of a file without a map.
  le::PutI32(bytes.data() + 8, 0x7FFFFFFF);
  CTesselData back;
  CRecordingFeedback fb;
  auto r = DecodeWorkspace(bytes, WorkspaceVariant::C, back, fb);
  EXPECT_EQ(r.status, WorkspaceReadStatus::Damaged);
  EXPECT_TRUE(back.dataFiles.empty());
}

// The file name is cut at its first dot after a leading one and ".vws" appended; dots in
// directories stay, so "/w.x/plan" becomes "/w.x/plan.vws" and "/w/.a.b" becomes "/w/.a.vws".
TEST(WorkspaceRestore, SavePathCutsTheNameAtItsFirstDot) {
  struct Case {
    const char* chosen;
    const char* path;
  } cases[] = {{"/w/survey.dat", "/w/survey.vws"}, {"/w/survey", "/w/survey.vws"},
               {"/w/site.a.vws", "/w/site.vws"},   {"/w.x/plan", "/w.x/plan.vws"},
               {"/w/.hidden", "/w/.hidden.vws"},   {"/w/.a.b", "/w/.a.vws"}};
  for (const auto& c : cases) EXPECT_EQ(WorkspaceSavePath(c.chosen), c.path) << c.chosen;
}

TEST(WorkspaceRestore, OverlapColoursRunFromBlueToYellow) {
  EXPECT_EQ(OverlapColour(0), MakeRgb(0, 0, 127));     // hue 240, saturation 1, value 0.5
  EXPECT_EQ(OverlapColour(9), MakeRgb(255, 255, 127)); // hue 60, saturation 0.5, value 1
  // A count of 25 gets the same colour as 9.
  EXPECT_EQ(OverlapColour(25), OverlapColour(9));
  // The six values fill the 2-by-3 raster column by column from the bottom up: 0 lands at (0, 2),
  // 9 above it at (0, 1), and the last value 4 at the top of the second column, (1, 0).
  CRaster r = OverlapRaster({0, 9, 1, 2, 3, 4}, 2, 3);
  ASSERT_EQ(r.width, 2);
  ASSERT_EQ(r.height, 3);
  EXPECT_EQ(r.At(0, 2), OverlapColour(0));  // node (0, 0) at the bottom
  EXPECT_EQ(r.At(0, 1), OverlapColour(9));
  EXPECT_EQ(r.At(1, 0), OverlapColour(4));
}
