// Car description files of any content, read from an archive and written back.

#include "archive/ARArchive.h"
#include "car/CarInfo.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempDir dir;
  const std::string path = dir.File("cars.ar");
  WriteArchive(path, {{"tune/car.info", std::string(reinterpret_cast<const char*>(data), size)}});
  ARArchive archive;
  archive.Open(path);
  if (const auto car = CarInfo::Load(archive, "tune/car.info")) car->GetInfoFile();
  return 0;
}
