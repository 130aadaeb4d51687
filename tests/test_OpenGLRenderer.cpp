/*
 * Draws small 3D models into a panel in a real window and checks the outcome by reading back
 * pixels, GL state and recorded dialogs. A fixture creates the window, panel and renderer, and its
 * tests add meshes and materials, load textures, call Draw and sample colours at window points
 * found by projecting model points. All of this works on the current GL context, so a texture
 * binding or matrix left by one call is what the next one sees. The scaling tests run this program
 * again with one of Qt's scale settings, read the measurements it prints and compare them with a
 * run at scale 1.
 */
#include "model/Uni3D.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "support/DialogRecorder.h"
#include "support/MemoryStream.h"
#include "support/ScreenWindow.h"
#include "support/TempDir.h"
#include "support/TgaFixture.h"
#include "view/OpenGL.h"
#include "view/TOpenGLQXPanel.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iostream>
#include <sstream>

namespace {

using Rgb = std::array<int, 3>;

constexpr int kSize = 64;
const Rgb kDarkGreen{0, 76, 0};

// The coordinates count from the lower left corner, as in WindowPoint's result, so the two can be
// combined without flipping y.
Rgb PixelAt(int x, int y) {
  unsigned char rgb[3] = {};
  glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  return {rgb[0], rgb[1], rgb[2]};
}

// Allows a difference of 1 per channel, because colours held as fractions can round either way
// when stored as bytes.
bool Near(const Rgb& a, const Rgb& b) {
  for (size_t i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > 1) return false;
  return true;
}

// Where a point of the model lands in the window, with the current matrices.
std::array<int, 2> WindowPoint(double x, double y, double z) {
  GLdouble modelView[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLdouble wx, wy, wz;
  gluProject(x, y, z, modelView, projection, viewport, &wx, &wy, &wz);
  // The cast drops the fraction, which gives the pixel that contains the point: 31.9 lies in pixel
  // 31.
  return {static_cast<int>(wx), static_cast<int>(wy)};
}

// A square facing the camera, from (x0, y0) to (x1, y1) at z 0, textured
// over its whole face.
CMesh* AddSquare(C3DModel& model, float x0, float y0, float x1, float y1, int material) {
  auto* mesh = new CMesh("square");
  const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
  for (const auto& c : corners) mesh->vertices.Add(new CVertex{c[0], c[1], 0, c[2], c[3], 0, 0, 1});
  // Both triangles share the diagonal from corner 0 to corner 2 and run counter-clockwise, so they
  // face the same way.
  for (const auto& corners3 : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
    auto* face = new CFace;
    std::copy(corners3.begin(), corners3.end(), face->vertex);
    face->material = material;
    mesh->faces.Add(face);
  }
  // The pointer is returned as well, so that a test can add instances or spoil a face once the
  // mesh is in the model.
  model.meshes.Add(mesh);
  return mesh;
}

// Faces refer to materials by their place in the model's list, so the first one added is material
// 0. Channels go from 0..255 to 0..1: 255 becomes 1.0.
CMaterial* AddMaterial(C3DModel& model, const Rgb& colour) {
  auto* material = new CMaterial;
  for (int i = 0; i < 3; ++i) material->colorA[i] = static_cast<float>(colour[static_cast<size_t>(i)]) / 255;
  model.materials.Add(material);
  return material;
}

// A 2 x 2 TGA: buffer row 0 holds red, green; row 1 blue, white.
std::string FourColourTga() {
  TgaHeader header;
  header.width = 2;
  header.height = 2;
  // The pixels follow in the order blue, white, red, green: the first row in the file becomes row
  // 1 of the buffer, and the second becomes row 0.
  return TgaHeaderBytes(header) + TgaPixel(0, 0, 255, 0, 24) + TgaPixel(255, 255, 255, 0, 24) +
         TgaPixel(255, 0, 0, 0, 24) + TgaPixel(0, 255, 0, 0, 24);
}

// Asks about the texture bound at the moment, so it has to follow LoadTexture directly. A texture
// without an image reports 0.
GLint BoundTextureWidth() {
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  return width;
}

// The renderer on a panel in a window, initialised as the main window does.
class Renderer : public ::testing::Test {
protected:
  // The temporary file name and the handlers have to be set before the window is shown, because
  // showing it leads to the panel's initialisation, which calls OnInit.
  explicit Renderer(int width = kSize, int height = kSize) : window(width, height), panel(window.Widget()) {
    renderer.tempFile = dir.File("tempOGL.tmp");
    panel.SetBounds(0, 0, width, height);
    panel.OnInit = [this](TObject*) {
      renderer.InitGL(&panel);
      renderer.ResetView();
    };
    panel.OnResize = [this](TObject*) { renderer.Resize(&panel); };
    window.Show();
    // The result is not checked here, since gtest's ASSERT macros cannot be used in a constructor.
    // SetUp checks for the context instead.
    ProcessEventsUntil([this] { return panel.HandleAllocated(); });
  }

  // A fatal failure in SetUp keeps the test body from running, so no test makes GL calls without a
  // context.
  void SetUp() override { ASSERT_NE(panel.hRC, nullptr); }

  // The flags are read through pointers; the tests that pass them have one mesh and give the
  // address of a single byte. With null for both, meshes are drawn, and in their material's
  // colour.
  void Draw(const unsigned char* visible = nullptr, const unsigned char* useColour = nullptr,
            bool textured = true) {
    renderer.SetupView(false);
    const float red[4] = {1, 0, 0, 1};
    renderer.DrawModel(&model, 0, red, visible, useColour, textured);
    // Some tests read the pixels from the window rather than through GL, so the drawing has to be
    // complete on return.
    glFinish();
  }

  // Members are destroyed in reverse order: the panel goes before the window whose widget it was
  // given, and the directory with the temporary file goes last.
  TempDir dir;
  DialogRecorder dialogs;
  ScreenWindow window;
  TOpenGLQXPanel panel;
  COpenGL renderer;
  C3DModel model;
};

TEST_F(Renderer, ClearsToDarkGreen) {
  Draw();
  EXPECT_TRUE(Near(PixelAt(1, 1), kDarkGreen));
  EXPECT_TRUE(Near(PixelAt(kSize / 2, kSize / 2), kDarkGreen));
}

TEST_F(Renderer, LitTexturedModelShowsItsTexture) {
  AddMaterial(model, {255, 255, 255});
  AddSquare(model, -2, -2, 2, 2, 0);
  auto texture = MemoryStreamOf(FourColourTga());
  renderer.LoadTexture(texture, kTextureTGA, 0, 0);
  Draw();
  // Texel row 0 is at the bottom of the square; each texel covers a quarter.
  const struct {
    double x, y;
    Rgb lit;  // which channels the texel lights
  } quarters[] = {{-1, -1, {1, 0, 0}}, {1, -1, {0, 1, 0}}, {-1, 1, {0, 0, 1}}, {1, 1, {1, 1, 1}}};
  for (const auto& q : quarters) {
    // The square spans -2 to 2, so x = -1 has the texture coordinate (-1 + 2) / 4 = 0.25, the
    // middle of the first of two texels. There even a smoothing filter gives the pure texel
    // colour.
    const auto [x, y] = WindowPoint(q.x, q.y, 0);
    const Rgb pixel = PixelAt(x, y);
    for (size_t i = 0; i < 3; ++i) {
      // Lighting changes the brightness, so a lit channel only has to be clearly bright. A channel
      // that is 0 in the texel stays exactly 0 however it is lit.
      if (q.lit[i])
        EXPECT_GT(pixel[i], 100) << q.x << "," << q.y << " channel " << i;
      else
        EXPECT_EQ(pixel[i], 0) << q.x << "," << q.y << " channel " << i;
    }
  }
  // Drawing has to switch texturing off again, and loading has to remove the temporary file it
  // used.
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(FileExists(renderer.tempFile));
}

// One way to draw a single square, with the colour expected at its centre. The model's only
// material is blue, and Draw passes red as the mesh's own colour.
struct FaceColourCase {
  const char* name;
  int material;
  unsigned char visible;
  unsigned char useColour;
  bool textured;
  Rgb centre;
};

class FaceColours : public Renderer, public ::testing::WithParamInterface<FaceColourCase> {};

// Without lighting the colours that the drawing sets show as they are.
TEST_P(FaceColours, CentreShowsTheFaceColour) {
  const FaceColourCase& c = GetParam();
  AddMaterial(model, {0, 0, 255});
  AddSquare(model, -2, -2, 2, 2, c.material);
  glDisable(GL_LIGHTING);
  Draw(&c.visible, &c.useColour, c.textured);
  EXPECT_TRUE(Near(PixelAt(kSize / 2, kSize / 2), c.centre));
}

// No texture is loaded here, so the textured cases show plain colours. Material 500 is past the
// end of the model's list, which must not stop the face from being drawn in red.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaceColours,
    ::testing::Values(FaceColourCase{"HiddenMeshIsNotDrawn", 0, 0, 0, true, kDarkGreen},
                      FaceColourCase{"MaterialColourWhenTextured", 0, 1, 0, true, {0, 0, 255}},
                      FaceColourCase{"OwnColourWins", 0, 1, 1, true, {255, 0, 0}},
                      FaceColourCase{"WhiteWhenNotTextured", 0, 1, 0, false, {255, 255, 255}},
                      FaceColourCase{"NoMaterialIsWhite", -1, 1, 0, true, {255, 255, 255}},
                      FaceColourCase{"SlotOutsideTheBankBindsNothing", 500, 1, 1, true, {255, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Renderer, MeshWithTwoInstancesIsDrawnTwice) {
  CMesh* mesh = AddSquare(model, -0.5f, -0.5f, 0.5f, 0.5f, -1);
  mesh->transformation.position[1] = 1.5f;  // applied before each instance
  for (float x : {-2.0f, 2.0f}) {
    auto* instance = new CTransformation;
    instance->position[0] = x;
    mesh->instances.Add(instance);
  }
  glDisable(GL_LIGHTING);
  Draw();
  const Rgb white{255, 255, 255};
  // The instances put the square at (-2, 1.5) and (2, 1.5). The point (0, 1.5) shows that the mesh
  // is not drawn a third time without an instance, and (-2, 0) that its own shift is not lost.
  for (const auto& [x, y, drawn] : {std::tuple{-2.0, 1.5, true}, std::tuple{2.0, 1.5, true},
                                    std::tuple{0.0, 1.5, false}, std::tuple{-2.0, 0.0, false}}) {
    const auto point = WindowPoint(x, y, 0);
    EXPECT_EQ(Near(PixelAt(point[0], point[1]), white), drawn) << x << "," << y;
  }
}

TEST_F(Renderer, AxesComeBeforeTheOffset) {
  renderer.offX = 100;
  glDisable(GL_LIGHTING);
  renderer.SetupView(true);
  glFinish();
  // SetupView leaves the offset in the matrix. Taking it out restores the matrix the axes should
  // have been drawn with; had they been moved by 100 as well, no red would be found at x = 1.5.
  glTranslatef(-renderer.offX, 0, 0);
  // The one-pixel line lies on a row next to the point.
  const auto onX = WindowPoint(1.5, 0, 0);
  bool red = false;
  for (int dy = -1; dy <= 1; ++dy) red = red || Near(PixelAt(onX[0], onX[1] + dy), {255, 0, 0});
  EXPECT_TRUE(red);
}

TEST_F(Renderer, BadCornerIndexLeavesTheStateBalanced) {
  AddMaterial(model, {255, 255, 255});
  CMesh* mesh = AddSquare(model, -2, -2, 2, 2, 0);
  // The bad index is the last corner of the second triangle, so the error comes up after drawing
  // has begun.
  mesh->faces.Item(1)->vertex[2] = 9;  // the mesh has 4 vertices
  mesh->instances.Add(new CTransformation);
  EXPECT_THROW(Draw(), EListError);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Object:square vertex index of bound 9 of 4"});
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // no primitive left open
  // A matrix stack has depth 1 when nothing is pushed, so 1 here means that each push was undone
  // although an exception passed through.
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// A panel size with the aspect ratio expected in the projection. Height 0 counts as 1 for the
// ratio, so 50 x 0 gives 50, while the viewport keeps its height of 0.
struct ResizeCase {
  int width, height;
  double aspect;
};

class Resizing : public Renderer, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(Resizing, ViewportAndAspectFollowThePanel) {
  const ResizeCase& c = GetParam();
  panel.SetBounds(0, 0, c.width, c.height);
  renderer.Resize(&panel);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], c.width);
  EXPECT_EQ(viewport[3], c.height);
  GLdouble projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  // In a perspective matrix, element 5 is the vertical scale and element 0 is that scale divided
  // by the aspect, so their quotient is the aspect.
  EXPECT_NEAR(projection[5] / projection[0], c.aspect, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resizing,
                         ::testing::Values(ResizeCase{400, 300, 1.3333}, ResizeCase{50, 0, 50.0}));

TEST_F(Renderer, TextureOutsideTheBanksUploadsNothing) {
  glBindTexture(GL_TEXTURE_2D, 0);
  // Each pair breaks one limit only: slots 500 and -1 with a valid bank, then banks 4 and -1 with
  // a valid slot.
  for (const auto& [slot, bank] : {std::pair{500, 0}, std::pair{-1, 0}, std::pair{0, 4}, std::pair{0, -1}}) {
    auto texture = MemoryStreamOf(FourColourTga());
    renderer.LoadTexture(texture, kTextureTGA, slot, bank);
    // Starts at -1 so that a query that writes nothing cannot pass for "no texture bound".
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << slot << "," << bank;
  }
}

// Whatever keeps a texture from loading leaves its slot empty: the faces show
// their lit material colour, never the image the slot held before.
TEST_F(Renderer, FailedTextureEmptiesItsSlot) {
  AddMaterial(model, {255, 255, 255});
  AddSquare(model, -2, -2, 2, 2, 0);
  TgaHeader colourMapped;
  colourMapped.colourMapType = 1;
  const struct {
    const char* name;
    std::shared_ptr<TMemoryStream> stream;
    int format;
    std::string tempFile;
  } cases[] = {
      {"damaged JPEG", MemoryStreamOf("\xFF\xD8\xFF\xDB garbage"), kTextureJPEG, renderer.tempFile},
      {"refused TGA", MemoryStreamOf(TgaHeaderBytes(colourMapped) + "\x01\x02\x03"), kTextureTGA, renderer.tempFile},
      {"unknown format", MemoryStreamOf(FourColourTga()), 4, renderer.tempFile},
      {"no stream", nullptr, kTextureTGA, renderer.tempFile},
      {"no temporary file", MemoryStreamOf(FourColourTga()), kTextureTGA, dir.File("absent/tempOGL.tmp")},
  };
  const std::string tempFile = renderer.tempFile;
  for (auto c : cases) {
    auto good = MemoryStreamOf(FourColourTga());
    // Every round first fills the slot with a good image. Otherwise an already empty slot would
    // pass without the failed load having cleared anything.
    ASSERT_TRUE(renderer.LoadTexture(good, kTextureTGA, 0, 0));
    renderer.tempFile = c.tempFile;
    EXPECT_FALSE(renderer.LoadTexture(c.stream, c.format, 0, 0)) << c.name;
    // The usual path has to be back before the next round, whose good texture needs a temporary
    // file that can be written.
    renderer.tempFile = tempFile;
    // The failed load leaves the slot's texture bound, so the width read here belongs to that
    // slot.
    EXPECT_EQ(BoundTextureWidth(), 0) << c.name;
    Draw();
    for (const auto& [x, y] : {std::pair{-1.0, -1.0}, std::pair{1.0, -1.0}, std::pair{-1.0, 1.0}, std::pair{1.0, 1.0}}) {
      const auto point = WindowPoint(x, y, 0);
      const Rgb pixel = PixelAt(point[0], point[1]);
      // White material lights all three channels everywhere. The old image would leave channels at
      // 0 in its red, green and blue quarters.
      for (size_t i = 0; i < 3; ++i) EXPECT_GT(pixel[i], 100) << c.name << " at " << x << "," << y;
    }
  }
  // Only the damaged JPEG brings up a dialog; the other cases are reported by the return value
  // alone.
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Error in JPEG file"});
}

TEST_F(Renderer, TextureAfterAFailedOneLoadsAndStaysBound) {
  auto damaged = MemoryStreamOf("\xFF\xD8\xFF\xDB garbage");
  renderer.LoadTexture(damaged, kTextureJPEG, 3, 0);
  TgaHeader wide;
  wide.width = 5;
  // Five pixels of 3 bytes make a row of 15 bytes, which is not a multiple of 4, GL's default row
  // alignment.
  auto next = MemoryStreamOf(TgaHeaderBytes(wide) + std::string(15, '\x10'));
  EXPECT_TRUE(renderer.LoadTexture(next, kTextureTGA, 4, 0));
  EXPECT_EQ(BoundTextureWidth(), 5);
  EXPECT_EQ(dialogs.Boxes().size(), 1u);
}

// --- Qt's scale factors ---

// The scene as the screen shows it: where the middle of the pixels that are
// not background lies from the middle of the window, and their share of the
// window, each in fractions of the window; and how far the viewport reaches
// past the window (over the panel's edges), in the screen's pixels.
struct Scene {
  double x = 0, y = 0, share = 0;
  int overhangX = 0, overhangY = 0;
};

// Writes the fields in the order in which operator>> reads them; the two must change together, as
// scenes pass between processes as text.
std::ostream& operator<<(std::ostream& out, const Scene& scene) {
  return out << scene.x << ' ' << scene.y << ' ' << scene.share << ' ' << scene.overhangX << ' ' << scene.overhangY;
}

std::istream& operator>>(std::istream& in, Scene& scene) {
  return in >> scene.x >> scene.y >> scene.share >> scene.overhangX >> scene.overhangY;
}

// The first size is also the one the fixture starts with. The second is odd, so fractional scales
// do not give whole pixels: 101 x 1.5 is 151.5.
const std::array<std::array<int, 2>, 2> kSceneSizes = {{{160, 120}, {101, 77}}};

// The main window's view: a lit square off the middle, on a panel with the
// sunken edge, drawn at every paint.
class SceneOnScreen : public Renderer {
protected:
  SceneOnScreen() : Renderer(kSceneSizes[0][0], kSceneSizes[0][1]) {
    AddMaterial(model, {255, 255, 255});
    // The square's centre is at (0.5, 0.5), so a picture that is shifted or drawn at the wrong
    // size changes the measured position.
    AddSquare(model, -1.5f, -1, 2.5f, 2, 0);
    panel.OnPaint = [this](TObject*) { Draw(); };
    panel.SetBorder(true);
  }

  // Paints, and measures what the screen then shows in the panel's window.
  Scene Shown() {
    panel.Repaint();
    const HWND handle = panel.Handle();
    const auto [width, height] = WindowSize(handle);
    const std::vector<uint32_t> pixels = WindowPixels(handle, width, height);
    Scene scene;
    int drawn = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t pixel = pixels.at(static_cast<size_t>(y * width + x));
        if (Near({int(pixel >> 16), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)}, kDarkGreen)) continue;
        // Adds the pixel's centre: if columns 0 to 3 of a window 4 wide are drawn, the mean is 2,
        // and 2 / 4 - 0.5 gives 0, the middle.
        scene.x += x + 0.5;
        scene.y += y + 0.5;
        ++drawn;
      }
    // At least one pixel must differ from the background, as the mean of none is not a number.
    scene.x = scene.x / drawn / width - 0.5;
    scene.y = scene.y / drawn / height - 0.5;
    scene.share = static_cast<double>(drawn) / (width * height);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    scene.overhangX = viewport[2] - width;
    scene.overhangY = viewport[3] - height;
    return scene;
  }
};

// Run by ScaledScreen at a scale: one line per panel size.
TEST_F(SceneOnScreen, IsShown) {
  // In an ordinary run there is no scale setting to measure, so the test only does its work in the
  // process that ScenesWith starts.
  if (!IsScaledRun()) GTEST_SKIP() << "run by ScaledScreen";
  for (const auto& [width, height] : kSceneSizes) {
    panel.SetBounds(0, 0, width, height);
    std::cout << "scene " << Shown() << std::endl;
  }
}

// The scenes that this program shows with one of Qt's scale settings set.
std::vector<Scene> ScenesWith(const char* variable, const char* value) {
  // A separate process is needed because Qt reads its scale settings when the application starts.
  const ScaledRun run = RunScaled("SceneOnScreen.IsShown", variable, value);
  EXPECT_TRUE(run.passed) << variable << "=" << value << ":\n" << run.output;
  std::vector<Scene> scenes;
  for (const std::string& line : run.Reported("scene")) {
    std::istringstream fields(line);
    Scene scene;
    // A line that cannot be read is left out, so callers have to check the number of scenes before
    // indexing.
    if (fields >> scene) scenes.push_back(scene);
  }
  return scenes;
}

struct ScaleCase {
  const char* name;
  const char* variable;
  const char* value;
  double scale;
};

// gtest finds this function by its name and uses it to show the parameter in messages, instead of
// dumping the bytes of the struct.
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.variable << "=" << c.value; }

class ScaledScreen : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledScreen, SceneFillsTheViewAsAtScaleOne) {
  const ScaleCase& c = GetParam();
  // Static, so the run at scale 1 happens once and serves every case in this process.
  static const std::vector<Scene> atOne = ScenesWith("QT_SCALE_FACTOR", "1");
  const std::vector<Scene> scaled = ScenesWith(c.variable, c.value);
  ASSERT_EQ(atOne.size(), kSceneSizes.size());
  ASSERT_EQ(scaled.size(), kSceneSizes.size()) << c.variable << "=" << c.value;
  // Drawn at other sizes, the square's edges land up to a pixel apart; the
  // viewport reaches past the window by the edges, which scale as all else.
  for (size_t i = 0; i < kSceneSizes.size(); ++i) {
    const std::string size = std::to_string(kSceneSizes[i][0]) + " x " + std::to_string(kSceneSizes[i][1]);
    EXPECT_NEAR(scaled[i].x, atOne[i].x, 0.01) << size;
    EXPECT_NEAR(scaled[i].y, atOne[i].y, 0.01) << size;
    EXPECT_NEAR(scaled[i].share / atOne[i].share, 1.0, 0.03) << size;
    // The overhang is in screen pixels and so grows with the scale: 4 pixels at scale 1 have to be
    // 6 at 1.5.
    EXPECT_EQ(scaled[i].overhangX, std::lround(atOne[i].overhangX * c.scale)) << size;
    EXPECT_EQ(scaled[i].overhangY, std::lround(atOne[i].overhangY * c.scale)) << size;
  }
}

// The names stand apart from the values because test names cannot contain a dot. The last case
// sets the factor per screen instead of for the whole application.
INSTANTIATE_TEST_SUITE_P(
    Settings, ScaledScreen,
    ::testing::Values(ScaleCase{"Factor2", "QT_SCALE_FACTOR", "2", 2},
                      ScaleCase{"Factor1_5", "QT_SCALE_FACTOR", "1.5", 1.5},
                      ScaleCase{"Factor1_25", "QT_SCALE_FACTOR", "1.25", 1.25},
                      ScaleCase{"Factor1_75", "QT_SCALE_FACTOR", "1.75", 1.75},
                      ScaleCase{"ScreenFactor1_5", "QT_SCREEN_SCALE_FACTORS", "1.5", 1.5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
