// The log writers lay records out byte for byte as the formats define them; these
// checks do not go through the readers.
#include <gtest/gtest.h>

#include "model/ByteIo.h"
#include "tools/CsdWriter.h"
#include "tools/KlfWriter.h"
#include "tools/TlfWriter.h"

using Bytes = std::vector<uint8_t>;

// Lat -33.5 and lon 151.25 come out as a hemisphere letter followed by whole degrees ('S', 33 and
// 'E', 151), with the rest of each coordinate in the bytes after them.
TEST(KlfWriter, FixRecordLayout) {
  CKlfWriter w;
  w.Fix({-33.5, 151.25, 2006, 6, 15, 10, 1, 5});
  const Bytes expected = {21, 0, 0xC0, 5, 1, 10, 15, 5, 106, 'S', 33, 0, 0x20, 0xA1, 0x07, 0,
                          'E', 151, 0, 0x90, 0xD0, 0x03, 0};
  EXPECT_EQ(w.Blocks(), expected);
}

// Each case checks only the frame that every record shares: a two-byte little-endian length, then
// a type byte.
TEST(KlfWriter, RecordLengthsAndTypes) {
  struct Case {
    const char* what;
    Bytes block;
    uint16_t length;
    uint8_t type;
  };
  // A fresh writer per case, so Blocks() holds that single record and nothing written before it.
  auto one = [](auto&& write) {
    CKlfWriter w;
    write(w);
    return w.Blocks();
  };
  const std::vector<Case> cases = {
      {"GPS message", one([](CKlfWriter& w) { w.GpsMessage({}); }), 153, 0},
      {"band", one([](CKlfWriter& w) { w.Band(3, {}, {}); }), 26, 1},
      {"scan A", one([](CKlfWriter& w) { w.Scan(0, {-1, -2, -3}); }), 5, 2},
      {"scan B", one([](CKlfWriter& w) { w.Scan(1, {-1}); }), 3, 3},
      {"auxiliary", one([](CKlfWriter& w) { w.Auxiliary(); }), 8, 4},
      {"single channel", one([](CKlfWriter& w) { w.SingleChannel(1, 2); }), 9, 5},
      {"channel list", one([](CKlfWriter& w) { w.ChannelList({}, {}); }), 81, 6},
      {"sparse readings", one([](CKlfWriter& w) { w.SparseReadings({}); }), 16, 7},
      {"indexed readings", one([](CKlfWriter& w) { w.IndexedReadings({}); }), 17, 9},
      {"identification", one([](CKlfWriter& w) { w.Identification(); }), 7, 0x81},
      {"fix", one([](CKlfWriter& w) { w.Fix({}); }), 21, 0xC0},
  };
  for (const auto& c : cases) {
    // The length counts from the type byte onward and leaves out its own two bytes, so a fix with
    // length 21 spans 23 bytes.
    ASSERT_EQ(c.block.size(), size_t(c.length) + 2) << c.what;
    EXPECT_EQ(le::U16(c.block.data()), c.length) << c.what;
    EXPECT_EQ(c.block[2], c.type) << c.what;
  }
}

TEST(KlfWriter, FieldPlaces) {
  CKlfWriter w;
  KlfGpsMessage m;
  m.latitude = -1.0;  // -3 600 000 mas
  m.year = 2007;
  m.month = 11;
  m.second = 59;
  m.heightCm = 258;
  m.speed = 0x0102;
  m.groundSpeed = 0x0304;
  m.heading = 0x0506;
  m.status = 0xC0;
  m.byte138 = 0x5A;
  w.GpsMessage(m);
  const uint8_t* msg = w.Blocks().data() + 3;  // after length and type
  EXPECT_EQ(msg[0], '@');
  EXPECT_EQ(msg[3], 'a');
  EXPECT_EQ(msg[4], 11);
  // Fields inside the GPS message are big-endian, unlike the little-endian length in front of
  // them.
  EXPECT_EQ(be::U16(msg + 6), 2007);
  EXPECT_EQ(msg[10], 59);
  // Latitude is stored as degrees times 3,600,000, so -1.0 gives -3600000.
  EXPECT_EQ(be::I32(msg + 15), -3600000);
  EXPECT_EQ(be::I32(msg + 23), 258);
  EXPECT_EQ(be::U16(msg + 47), 0x0102);
  EXPECT_EQ(be::U16(msg + 49), 0x0304);
  EXPECT_EQ(be::U16(msg + 51), 0x0506);
  EXPECT_EQ(msg[129], 0xC0);
  EXPECT_EQ(msg[138], 0x5A);

  CKlfWriter b;
  // After length 26, type 1 and index 2, each group is two 32-bit then two 16-bit little-endian
  // values: 1000 is E8 03 00 00, 6400 is 00 19 and -5 is FB FF FF FF.
  b.Band(2, {1000, 7, 6400, 1}, {-5, 0, 3200, 0});
  const Bytes band = {26,   0,    1,    2,    0xE8, 3, 0, 0, 7, 0, 0, 0, 0x00, 0x19, 1, 0,
                      0xFB, 0xFF, 0xFF, 0xFF, 0,    0, 0, 0, 0x80, 0x0C, 0, 0};
  EXPECT_EQ(b.Blocks(), band);

  CKlfWriter s;
  // Calls chain, and each one appends its record after the last, so the sparse block fills bytes 0
  // to 17 and the indexed one starts at 18.
  s.SparseReadings({{1, 31, -90}}).IndexedReadings({KlfIndexedEntry{1, 0x1234, -7}, {}, {}, {}});
  // Five 3-byte slots after the type byte make up the length of 16; slots not given hold FF FF 00.
  const Bytes sparse = {16, 0, 7, 1, 31, uint8_t(-90), 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0};
  EXPECT_EQ(Bytes(s.Blocks().begin(), s.Blocks().begin() + 18), sparse);
  const Bytes indexedStart = {17, 0, 9, 1, 0x34, 0x12, uint8_t(-7)};
  EXPECT_EQ(Bytes(s.Blocks().begin() + 18, s.Blocks().begin() + 25), indexedStart);
}

// Forty fixes of 23 bytes each give 920 bytes of blocks, which spans more than one 512-byte
// sector.
TEST(KlfWriter, FileHeaders) {
  CKlfWriter w;
  for (int i = 0; i < 40; ++i) w.Fix({45.0 + i * 0.0001, -75.0, 2006, 6, 15, 10, 0, i});
  const Bytes plain = w.PlainFile();
  // The plain file is six zero bytes, then the blocks, with nothing after them.
  EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 6), Bytes(6, 0));
  EXPECT_EQ(plain.size(), 6 + w.Blocks().size());

  for (size_t junk : {size_t(0), size_t(300)}) {
    const Bytes sized = w.SizedFile(junk);
    const uint32_t headerWord = le::U32(&sized[0]);
    const uint16_t tail = le::U16(&sized[4]);
    const uint32_t sectors = le::U32(&sized[6]);
    EXPECT_NE(headerWord, 0u);
    // The sized header holds a nonzero word, a 16-bit tail and a 32-bit sector count; sectors
    // times 512, plus the tail, plus the junk count equals the file size, both with 0 and with 300
    // junk bytes.
    EXPECT_EQ(sectors * 512u + tail + junk, sized.size());
    // The blocks, then a filler or not: every block of the writer starts before the stop.
    EXPECT_EQ(Bytes(sized.begin() + 10, sized.begin() + 10 + long(w.Blocks().size())), w.Blocks());
    // With 920 bytes of blocks after the 10-byte header, the last fix starts at byte 907, which
    // must lie below the sector total.
    EXPECT_LT(10 + w.Blocks().size() - 23, sectors * 512u);
  }
  const Bytes header = w.FileWithHeader({0x01020304, 0x0506, 0x0708090A});
  // The three header words go out little-endian: 0x01020304 as 04 03 02 01, then 06 05, then 0A 09
  // 08 07.
  EXPECT_EQ(Bytes(header.begin(), header.begin() + 10), (Bytes{4, 3, 2, 1, 6, 5, 0x0A, 9, 8, 7}));
}

TEST(TlfWriter, RecordLayouts) {
  TlfGpsHeader h;
  h.latitude = 1.0;
  h.longitude = -2.0;
  h.year = 2009;
  h.month = 12;
  h.day = 31;
  h.hour = 23;
  h.minute = 58;
  h.second = 57;
  h.fixFlags = 0x40;
  h.heightCm = -5;
  h.speedCmS = 0x1234;
  const TlfBandFields band{7, 450, 1250, 125, 100, 400, 9};
  TlfReceiverBlock r = TlfReceiverBlock::Steady(300, band, 80);
  r.samples[511] = 3;

  CTlfWriter w;
  w.Fast(h, {r, std::nullopt, r, std::nullopt});
  const Bytes& f = w.Blocks();
  // Receiver blocks are 708 bytes each and run up to the last present receiver: slots 0 and 2 are
  // present, so three blocks are written and the absent slot 3 adds none.
  ASSERT_EQ(f.size(), 2u + 36 + 708 * 3);
  EXPECT_EQ(le::U16(&f[0]), 36 + 708 * 3);
  const uint8_t* rec = &f[2];
  EXPECT_EQ(rec[0], 'F');
  // Time bytes run second, minute, hour, day, month, then 2009 as 9, then the fix flags.
  EXPECT_EQ((Bytes{rec[2], rec[3], rec[4], rec[5], rec[6], rec[7], rec[8]}), (Bytes{57, 58, 23, 31, 12, 9, 0x40}));
  EXPECT_EQ(be::I32(rec + 9), 3600000);
  EXPECT_EQ(be::I32(rec + 13), -7200000);
  EXPECT_EQ(be::I32(rec + 17), -5);
  EXPECT_EQ(be::U16(rec + 21), 0x1234);
  // One presence byte per receiver slot, in slot order.
  EXPECT_EQ((Bytes{rec[32], rec[33], rec[34], rec[35]}), (Bytes{1, 0, 1, 0}));
  for (size_t i : {size_t(0), size_t(2)}) {
    const uint8_t* b = rec + 36 + 708 * i;
    EXPECT_EQ(le::U16(b), 300);
    // The receiver block is little-endian, unlike the record header: 450 is C2 01, 1250 is E2 04
    // and 400 is 90 01.
    EXPECT_EQ((Bytes{b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13]}),
              (Bytes{7, 0xC2, 1, 0xE2, 4, 125, 0, 100, 0, 0x90, 1, 9}));
    // Steady fills the samples starting at offset 22 with 80; sample 511 was set to 3 afterwards.
    EXPECT_EQ(b[22], 80);
    EXPECT_EQ(b[22 + 511], 3);
  }
  EXPECT_EQ(rec[36 + 708], 0);  // the absent receiver's block is zero

  CTlfWriter s;
  s.Setup(h, {band, {}, {}, band});
  // Setup writes the 36-byte header and then four 12-byte band groups, empty ones included, so 36
  // + 48 = 84 and slot 3 starts at offset 72.
  ASSERT_EQ(s.Blocks().size(), 2u + 84);
  EXPECT_EQ(s.Blocks()[2], 'S');
  EXPECT_EQ(s.Blocks()[2 + 36], 7);
  EXPECT_EQ(le::U16(&s.Blocks()[2 + 36 + 36 + 1]), 450);

  CTlfWriter rd;
  // The 'r' reading writes -1 as FF FF and 0x0304 as 04 03; the 's' reading comes out one byte
  // longer, with length 8 against 7.
  rd.Reading('v', 2, 0x0102, 77).PairedReading('r', 1, -1, 0x0304, 88).PairedReading('s', 3, 2, 5, 99);
  const Bytes expected = {7, 0, 'v', 2, 2, 1, 77, 0, 0, 7, 0, 'r', 1, 0xFF, 0xFF, 4, 3, 88,
                          8, 0, 's', 3, 2, 0, 5, 0, 99, 0};
  EXPECT_EQ(rd.Blocks(), expected);

  CTlfWriter id;
  id.Identification({1, 2, 3, 4, 5, 6});
  // File() puts 'T', 'L', 'F' and three zero bytes before the blocks.
  EXPECT_EQ(id.File(), (Bytes{'T', 'L', 'F', 0, 0, 0, 7, 0, 0x81, 1, 2, 3, 4, 5, 6}));
}

TEST(CsdWriter, FileLayout) {
  CCsdWriter w(55);
  LOCATIONBLOCK b = CCsdWriter::PixelSegment(1, 2, 3, 4);
  w.Location(b, {{18000, -2, {10, -11, 12}}});
  w.Marker(b);
  CsdHeader h;
  h.headerReserved = 0xAABBCCDD;
  h.magic = 0x4353442A;
  h.headerWord1 = 0x0102;
  h.headerWord2 = -1;
  h.fileVersion = 1;
  h.createdTime = 0x0000000123456789LL;
  h.dataOffset = 30;
  // The 25-byte header is little-endian field by field: the magic comes out as 2A 'D' 'S' 'C',
  // headerWord1 as 02 01 and createdTime as eight bytes; zeros then pad it out to dataOffset 30.
  const Bytes f = w.File(h, 7);
  const Bytes header = {0xDD, 0xCC, 0xBB, 0xAA, 0x2A, 'D', 'S', 'C', 2, 1, 0xFF, 0xFF, 1,
                        0x89, 0x67, 0x45, 0x23, 1, 0, 0, 0, 30, 0, 0, 0};
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 25), header);
  EXPECT_EQ(Bytes(f.begin() + 25, f.begin() + 30), Bytes(5, 0));
  // The constructor's value sits at offset 30 and the second argument of File at 34; the records
  // start at 38.
  EXPECT_EQ(le::U32(&f[30]), 55u);
  EXPECT_EQ(le::U32(&f[34]), 7u);
  const uint8_t* loc = &f[38];
  LOCATIONBLOCK read = LOCATIONBLOCK::FromBytes(loc);
  EXPECT_EQ(read.channelCount, 1);
  EXPECT_EQ(read.isMarker, 0);
  // The location block is 53 bytes and the record keeps two zero bytes past it, so channel entries
  // start at 55.
  EXPECT_EQ((Bytes{loc[53], loc[54]}), (Bytes{0, 0}));  // record bytes after the block
  const uint8_t* ch = loc + 55;
  EXPECT_EQ(le::U32(ch), 18000u);
  EXPECT_EQ(le::I16(ch + 4), -2);
  // Each channel entry is 16 bytes: a 32-bit and a 16-bit value, a 32-bit count of the three
  // values, then those values as 16-bit numbers.
  EXPECT_EQ(le::I32(ch + 6), 3);
  EXPECT_EQ(le::I16(ch + 10), 10);
  EXPECT_EQ(le::I16(ch + 12), -11);
  const uint8_t* marker = ch + 16;
  EXPECT_EQ(marker[52], 1);
  // The marker record takes 55 bytes with byte 52 set to 1, and exactly 24 more bytes end the
  // file.
  EXPECT_EQ(size_t(marker + 55 + 24 - f.data()), f.size());
}
