// A simple drive-test model: a vehicle drives a route while the logger scans the
// carriers of a few transmitters. Produces realistic KLF logs for the sample survey,
// benchmarks and tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/KlfWriter.h"
#include "tools/TlfWriter.h"

struct CSimTransmitter {
  double latitude = 0;
  double longitude = 0;
  double frequencyMHz = 869.0;
  double eirpDbm = 43.0;
  int receiver = 0;  // 0 = A, 1 = B; each receiver scans at most 10 transmitters
};

struct CKlfDrivePlan {
  // Waypoints (latitude, longitude), driven to the end and back again.
  std::vector<std::pair<double, double>> route;
  double speedMps = 12.0;
  std::vector<CSimTransmitter> transmitters;
  KlfBandFields bandA{34000, 0, 6400, 0};  // 25 kHz channels from 850 MHz
  KlfBandFields bandB{34000, 0, 6400, 0};
  // Start of the drive (UTC).
  int year = 2006;
  int month = 6;
  int day = 15;
  int hour = 9;
  int minute = 30;
  int second = 0;
  int64_t seconds = 600;   // length of the drive
  int scansPerSecond = 10; // scans per receiver between two fixes
  double pathLossExponent = 3.5;
  double shadowingDb = 6.0;  // spread of the slow, position-bound variation
  double fadingDb = 4.0;     // spread of the fast variation from scan to scan
  // Every stopEvery seconds the vehicle stands still for stopSeconds (0: never).
  int stopEvery = 0;
  int stopSeconds = 0;
  uint64_t seed = 1;
};

// Writes the drive: an identification, a band and a channel list record, then per
// second a GPS fix record followed by the scans of both receivers. `flush` is called
// now and then (when the writer holds more than about a megabyte) so long logs can
// be streamed; `keepGoing` ends the drive early when it returns false.
void SimulateKlfDrive(const CKlfDrivePlan& plan, CKlfWriter& writer,
                      const std::function<void(CKlfWriter&)>& flush = nullptr,
                      const std::function<bool()>& keepGoing = nullptr);

// Writes the drive as a KLF file without a size header, streaming it to disk. With
// minBytes > 0 the drive goes on (past plan.seconds if needed) until the file holds
// at least that many bytes. Returns the file's size, 0 when it could not be written.
uint64_t WriteKlfDrive(const std::string& path, const CKlfDrivePlan& plan, uint64_t minBytes = 0);

// The same drive as a TLF log: an identification, then per second a GPS record
// followed by the second's scans as 'c' (receiver 0) and 'v' (receiver 1) readings.
// The first second's record is a set-up record with the plan's two bands (receivers 0
// and 1); the others are 'F' records carrying 512 fast samples of one channel per
// receiver, the channel turning from second to second.
void SimulateTlfDrive(const CKlfDrivePlan& plan, CTlfWriter& writer,
                      const std::function<void(CTlfWriter&)>& flush = nullptr,
                      const std::function<bool()>& keepGoing = nullptr);
// As WriteKlfDrive, for the TLF drive.
uint64_t WriteTlfDrive(const std::string& path, const CKlfDrivePlan& plan, uint64_t minBytes = 0);
// The TLF band on the same channel raster as a KLF band.
TlfBandFields TlfBandOf(const KlfBandFields& band);
// A frequency's channel on a TLF band (the nearest, within the band's channels).
uint16_t TlfChannelOf(const TlfBandFields& band, double frequencyMHz);

// A small town drive: a few streets around a centre with transmitters on both receivers.
CKlfDrivePlan TownDrive(double latitude = 45.0, double longitude = -75.0, int64_t seconds = 600);
