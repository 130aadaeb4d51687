/*
 * Runs ExtractTextures with a real OpenGL context and asks OpenGL which image each texture slot
 * holds. The fixture shows a panel in a window and waits until it has initialised the renderer,
 * since the tests need a context. Sizes 2, 4 and 8 stand for TEX, TGA and JPEG, so the width of a
 * slot names the entry that was uploaded. The later tests change paintjob or car on the same slot,
 * to check that an old image does not survive and that loadedPaintjob is right after a failure.
 */
#include "app/GVSystem.h"
#include "support/ArchiveFixture.h"
#include "support/CarEntries.h"
#include "support/DialogRecorder.h"
#include "support/ImageMagick.h"
#include "support/ScreenWindow.h"
#include "support/TempDir.h"
#include "support/TexFixture.h"
#include "support/TgaFixture.h"
#include "view/OpenGL.h"
#include "view/TOpenGLQXPanel.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Square textures of one size per format, so that the size tells which
// candidate was uploaded.
constexpr int kTexSize = 2;
constexpr int kTgaSize = 4;
constexpr int kJpegSize = 8;

std::string Tex() { return TexFilled(kTexSize, kTexSize, kTexRGBA, {200, 10, 10, 255}); }

std::string Tga() {
  TgaHeader header;
  header.width = header.height = kTgaSize;
  std::string bytes = TgaHeaderBytes(header);
  // The pixels must fill the size given in the header: 4 x 4 makes 16.
  for (int i = 0; i < kTgaSize * kTgaSize; ++i) bytes += TgaPixel(10, 200, 10, 255, 24);
  return bytes;
}

// The image is made as a file in the test's directory and read back, because an archive entry
// needs its bytes.
std::string Jpeg(const TempDir& dir) {
  const std::string file = dir.File("texture.jpg");
  EXPECT_TRUE(WriteImage(file, kJpegSize, kJpegSize, PatternRGBA(kJpegSize, kJpegSize), false, {}));
  return ReadWholeFile(file);
}

// The core object and a renderer on a panel in a window, initialised as the
// main window does.
class CoreTextures : public ::testing::Test {
protected:
  CoreTextures() : window(64, 64), panel(window.Widget()) {
    renderer.tempFile = dir.File("tempOGL.tmp");
    panel.SetBounds(0, 0, 64, 64);
    // Set before the window is shown, as the panel calls it while it is being created; the
    // constructor then handles events until the panel has its handle.
    panel.OnInit = [this](TObject*) { renderer.InitGL(&panel); };
    window.Show();
    ProcessEventsUntil([this] { return panel.HandleAllocated(); });
  }

  // A fatal assertion cannot stand in a constructor. Failing here keeps the test body from running
  // without a context.
  void SetUp() override { ASSERT_NE(panel.hRC, nullptr) << panel.errorText; }

  // The width of the image in slot of bank 0; 0 when none was uploaded.
  int SlotSize(int slot) {
    // The slot number is the material's index in the model. A texture without an image reports
    // width 0 for level 0. The call leaves this texture bound.
    glBindTexture(GL_TEXTURE_2D, renderer.textureBank[0][slot]);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return width;
  }

  // Destruction runs upwards, so the renderer goes before the panel and the panel before the
  // window that holds it.
  TempDir dir;
  DialogRecorder dialogs;
  ScreenWindow window;
  TOpenGLQXPanel panel;
  COpenGL renderer;
  GVSystem core;
};

TEST_F(CoreTextures, FirstCandidateFoundIsUploadedIntoBankZero) {
  struct Case {
    const char* texture;  // the material's texture name
    std::vector<FixtureEntry> entries;
    int size;  // of the uploaded image; 0 none
  };
  const std::string jpeg = Jpeg(dir);
  // A .tex is preferred even as cloth-0001.tex against cloth.tga, and both come before a JPEG. For
  // glass the JPEG wins, as -0002 is no candidate. The last four rows upload nothing: _night, _fa
  // and -00 names are left out, and so are _dmg and geometry/ entries.
  const Case cases[] = {
      {"Body", {{"texture/body.tex", Tex()}, {"jpg/body.jpg", jpeg}}, kTexSize},
      {"paint", {{"texture/paint-0001.tga", Tga()}, {"jpg/paint.jpg", jpeg}}, kTgaSize},
      {"cloth", {{"texture/cloth.tga", Tga()}, {"texture/cloth-0001.tex", Tex()}}, kTexSize},
      {"glass", {{"jpg/glass-0001.jpg", jpeg}, {"texture/glass-0002.tex", Tex()}}, kJpegSize},
      {"seat_night", {{"texture/seat_night.tex", Tex()}}, 0},
      {"rim_fa", {{"texture/rim_fa.tga", Tga()}}, 0},
      {"hub-00", {{"jpg/hub-00.jpg", jpeg}}, 0},
      {"dash", {{"texture/dash_dmg.tex", Tex()}, {"geometry/dash.tex", Tex()}}, 0},
  };
  std::vector<FixtureEntry> entries;
  for (const Case& c : cases) entries.insert(entries.end(), c.entries.begin(), c.entries.end());
  WriteArchive(dir.File("cars.ar"), entries);
  ASSERT_TRUE(core.AnalyzeARFile(dir.File("cars.ar")));
  // One material per case, added in order to a model without others, so slot j belongs to case j.
  for (const Case& c : cases) {
    auto* material = new CMaterial;
    material->textureName = c.texture;
    core.carDetails.model.materials.Add(material);
  }

  EXPECT_TRUE(core.ExtractTextures(0, &renderer));
  for (size_t j = 0; j < std::size(cases); ++j) EXPECT_EQ(SlotSize(static_cast<int>(j)), cases[j].size) << cases[j].texture;
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(CoreTextures, SlotOfATextureNotFoundIsEmptied) {
  WriteArchive(dir.File("cars.ar"), {{"texture/body_red.tex", Tex()}});
  ASSERT_TRUE(core.AnalyzeARFile(dir.File("cars.ar")));
  auto* material = new CMaterial;
  for (const char* paintjob : {"body_red", "body_gone"}) material->variantTextures.Add(new std::string(paintjob));
  core.carDetails.model.materials.Add(material);

  EXPECT_TRUE(core.ExtractTextures(0, &renderer));
  EXPECT_EQ(SlotSize(0), kTexSize);
  EXPECT_TRUE(core.ExtractTextures(1, &renderer));
  EXPECT_EQ(material->textureName, "body_gone");
  // The slot must not go on showing body_red. A texture that is simply absent is no failure, so
  // the paintjob still counts as loaded.
  EXPECT_EQ(SlotSize(0), 0);
  EXPECT_EQ(core.loadedPaintjob, 1);
}

// Two cars of one paintjob each, "Car A" with its texture, "Car B" with the
// entries given.
void WriteCars(const std::string& path, const std::vector<FixtureEntry>& textureOfB) {
  std::vector<FixtureEntry> entries = {
      {"tune/cara.info", InfoFile("Car A", {"red"})}, {"geometry/cara.pkg", PaintedGeometry({"cara_red"})},
      {"tune/carb.info", InfoFile("Car B", {"red"})}, {"geometry/carb.pkg", PaintedGeometry({"carb_red"})},
      {"texture/cara_red.tex", Tex()}};
  entries.insert(entries.end(), textureOfB.begin(), textureOfB.end());
  WriteArchive(path, entries);
}

TEST_F(CoreTextures, CarWhoseTextureFailsShowsNoImageOfTheCarBefore) {
  TgaHeader colourMapped;
  colourMapped.colourMapType = 1;
  // A damaged JPEG is reported in a box, a colour-mapped TGA is refused silently. Both leave
  // loadedPaintjob at -1, so choosing the paintjob again retries it.
  const struct {
    const char* name;
    std::vector<FixtureEntry> textureOfB;
    std::vector<std::string> boxes;
    bool remembered;  // the paintjob counts as loaded
  } cases[] = {
      {"damaged JPEG", {{"jpg/carb_red.jpg", "\xFF\xD8\xFF\xDB garbage"}}, {"Error in JPEG file"}, false},
      {"TGA of a colour map", {{"texture/carb_red.tga", TgaHeaderBytes(colourMapped) + "abc"}}, {}, false},
      {"no texture", {}, {}, true},
  };
  for (const auto& c : cases) {
    WriteCars(dir.File("cars.ar"), c.textureOfB);
    ASSERT_TRUE(core.AnalyzeARFile(dir.File("cars.ar")));
    ASSERT_TRUE(core.SelectCar(0));
    EXPECT_TRUE(core.ExtractTextures(0, &renderer));
    // Without Car A's image in the slot, the 0 expected for Car B would show nothing.
    ASSERT_EQ(SlotSize(0), kTexSize) << c.name;

    ASSERT_TRUE(core.SelectCar(1));
    dialogs.Clear();
    EXPECT_TRUE(core.ExtractTextures(0, &renderer));
    EXPECT_EQ(SlotSize(0), 0) << c.name;
    EXPECT_EQ(dialogs.Texts(), c.boxes) << c.name;
    EXPECT_EQ(core.loadedPaintjob, c.remembered ? 0 : -1) << c.name;
  }
}

TEST_F(CoreTextures, PaintjobThatFailedToLoadIsLoadedWhenChosenAgain) {
  const std::string archive = dir.File("cars.ar");
  WriteCars(archive, {});
  ASSERT_TRUE(core.AnalyzeARFile(archive));
  ASSERT_TRUE(core.SelectCar(0));
  // The archive is moved away after the car was extracted, so reading the textures is what throws.
  ASSERT_EQ(std::rename(archive.c_str(), dir.File("away.ar").c_str()), 0);
  EXPECT_ANY_THROW(core.ExtractTextures(0, &renderer));

  ASSERT_EQ(std::rename(dir.File("away.ar").c_str(), archive.c_str()), 0);
  // Asks for the same paintjob: had the failed call recorded 0 as loaded, this one would return
  // early and the slot would stay empty.
  EXPECT_TRUE(core.ExtractTextures(0, &renderer));
  EXPECT_EQ(SlotSize(0), kTexSize);
  EXPECT_EQ(core.loadedPaintjob, 0);
}

}  // namespace
