#include "archive/ARArchive.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "support/ArchiveFixture.h"
#include "support/MemoryStream.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The textures of a car are extracted as one image; an encrypted one among
// them gives an empty stream, and every other still gives its bytes.
TEST(ARArchiveExtract, AnEncryptedEntrySpoilsOnlyItself) {
  const std::vector<FixtureEntry> textures = {
      {"jpg/car_01.jpg", std::string(400, 'j'), false},
      {.name = "texture/car_01.tex", .data = std::string(600, 'l'), .encrypted = true},
      {"texture/car_02.tex", std::string(600, 't')},
  };
  TempDir dir;
  WriteArchive(dir.File("car.ar"), textures);
  ARArchive archive;
  ASSERT_TRUE(archive.Open(dir.File("car.ar")));
  auto patterns = std::make_shared<TStringList>();
  patterns->Add("texture/*");
  patterns->Add("jpg/*");
  const auto image = archive.ExtractEntries(patterns);
  for (const FixtureEntry& texture : textures)
    EXPECT_EQ(BytesOf(*ARArchive::ExtractFromZip(image, texture.name)), texture.encrypted ? "" : texture.data)
        << texture.name;
}

}  // namespace
