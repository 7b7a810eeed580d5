/*
 * Converts the fixed-size CSD location record (53 bytes) and GPS point record (69 bytes) to and
 * from their little-endian byte layout, and builds a reading's time stamp from a location's date.
 * FromBytes and ToBytes use the same offsets, so a record written and read back compares equal.
 * The buffer must hold at least kSize bytes, because the last byte read or written is at offset
 * kSize - 1.
 */
#include "model/Records.h"

#include "model/ByteIo.h"

LOCATIONBLOCK LOCATIONBLOCK::FromBytes(const uint8_t* in) {
  LOCATIONBLOCK b;
  b.isGps = in[0];
  b.month = in[1];
  b.day = in[2];
  b.year = in[3];
  b.startHour = in[4];
  b.startMinute = in[5];
  b.startSecond = in[6];
  b.endHour = in[7];
  b.endMinute = in[8];
  b.endSecond = in[9];
  // The fields are packed with no gaps, so startLon, for example, occupies bytes 18 to 25. These
  // offsets differ from the struct's padded layout, so each field is read separately.
  b.startX = le::U16(in + 10);
  b.startY = le::U16(in + 12);
  b.endX = le::U16(in + 14);
  b.endY = le::U16(in + 16);
  b.startLon = le::F64(in + 18);
  b.startLat = le::F64(in + 26);
  b.endLon = le::F64(in + 34);
  b.endLat = le::F64(in + 42);
  b.channelCount = le::U16(in + 50);
  // isMarker is the record's last byte, at offset 52.
  b.isMarker = in[52];
  return b;
}

void LOCATIONBLOCK::ToBytes(uint8_t* out) const {
  out[0] = isGps;
  out[1] = month;
  out[2] = day;
  out[3] = year;
  out[4] = startHour;
  out[5] = startMinute;
  out[6] = startSecond;
  out[7] = endHour;
  out[8] = endMinute;
  out[9] = endSecond;
  le::PutU16(out + 10, startX);
  le::PutU16(out + 12, startY);
  le::PutU16(out + 14, endX);
  le::PutU16(out + 16, endY);
  le::PutF64(out + 18, startLon);
  le::PutF64(out + 26, startLat);
  le::PutF64(out + 34, endLon);
  le::PutF64(out + 42, endLat);
  le::PutU16(out + 50, channelCount);
  out[52] = isMarker;
}

POINTBLOCK POINTBLOCK::FromBytes(const uint8_t* in) {
  POINTBLOCK b;
  b.latitude = le::F64(in + 0);
  b.longitude = le::F64(in + 8);
  b.month = in[16];
  b.day = in[17];
  b.year = le::U16(in + 18);
  b.hour = in[20];
  b.minute = in[21];
  b.second = in[22];
  // reserved23 starts at the odd offset 23, and height follows at 27, speed at 31 and heading at
  // 35.
  b.reserved23 = le::I32(in + 23);
  b.height = le::I32(in + 27);
  b.speed = le::I16(in + 31);
  b.groundSpeed = le::I16(in + 33);
  b.heading = le::I16(in + 35);
  b.fixKind = in[37];
  b.readingTotal = le::U16(in + 38);
  // The 28 extra bytes fill offsets 40 to 67, and extraFlag ends the record at 68.
  for (size_t i = 0; i < b.extra.size(); ++i) b.extra[i] = in[40 + i];
  b.extraFlag = in[68];
  return b;
}

void POINTBLOCK::ToBytes(uint8_t* out) const {
  le::PutF64(out + 0, latitude);
  le::PutF64(out + 8, longitude);
  out[16] = month;
  out[17] = day;
  le::PutU16(out + 18, year);
  out[20] = hour;
  out[21] = minute;
  out[22] = second;
  le::PutI32(out + 23, reserved23);
  le::PutI32(out + 27, height);
  le::PutI16(out + 31, speed);
  le::PutI16(out + 33, groundSpeed);
  le::PutI16(out + 35, heading);
  out[37] = fixKind;
  le::PutU16(out + 38, readingTotal);
  for (size_t i = 0; i < extra.size(); ++i) out[40 + i] = extra[i];
  out[68] = extraFlag;
}

CTimeData CTimeData::FromLocation(const LOCATIONBLOCK& b, int hour, int minute, int second) {
  CTimeData t;
  t.second = uint8_t(second);
  t.minute = uint8_t(minute);
  t.hour = uint8_t(hour);
  t.day = b.day;
  t.month = b.month;
  // The location's year is already counted from 1980, as CTimeData expects, so it is copied
  // without conversion; the time of day comes from the arguments, each narrowed to uint8_t.
  t.year = b.year;
  return t;
}
