// The sample archive of the first run, opened in the main window on the
// screen as a user opens it.

#include "app/GVMainWindow.h"
#include "rtl/Files.h"
#include "rtl/Text.h"
#include "sample/SampleArchive.h"
#include "support/ArchiveFixture.h"
#include "support/MainWindowFixture.h"
#include "support/MemoryStream.h"
#include "support/ScreenWindow.h"
#include "view/OpenGL.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

namespace {

using Point = std::array<float, 3>;

CMesh& MeshNamed(C3DModel& model, const std::string& name) {
  for (int i = 0; i < model.meshes.Count(); ++i)
    if (model.meshes.Item(i)->name == name) return *model.meshes.Item(i);
  throw std::runtime_error("no mesh " + name);
}

// The smallest or the largest coordinate of a mesh's vertices on the axis.
float EndOf(CMesh& mesh, size_t axis, bool largest) {
  float end = largest ? std::numeric_limits<float>::lowest() : std::numeric_limits<float>::max();
  for (int i = 0; i < mesh.vertices.Count(); ++i) {
    const CVertex& v = *mesh.vertices.Item(i);
    const float at = axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    end = largest ? std::max(end, at) : std::min(end, at);
  }
  return end;
}

float MiddleOf(CMesh& mesh, size_t axis) { return (EndOf(mesh, axis, false) + EndOf(mesh, axis, true)) / 2; }

struct Image {
  int width = 0;
  int height = 0;
  std::string rgba;
  bool operator==(const Image&) const = default;
};

// What a slot of the renderer's bank 0 holds.
Image SlotImage(const COpenGL& renderer, int slot) {
  glBindTexture(GL_TEXTURE_2D, renderer.textureBank[0][slot]);
  Image image;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  return image;
}

// Puts a black pixel into a slot, so that what it held cannot pass for a new upload.
void ClearSlot(const COpenGL& renderer, int slot) {
  const unsigned char black[4] = {};
  glBindTexture(GL_TEXTURE_2D, renderer.textureBank[0][slot]);
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
}

Image Decoded(COpenGL& renderer, const std::string& bytes, int format) {
  auto stream = MemoryStreamOf(bytes);
  Image image;
  const auto pixels = renderer.DecodeImage(stream, &image.width, &image.height, format);
  if (pixels != nullptr)
    image.rgba.assign(reinterpret_cast<const char*>(pixels.get()), static_cast<size_t>(image.width) * image.height * 4);
  return image;
}

struct TextureFile {
  std::string entry;
  int format;
};

// The archive's texture files named like the texture: in "texture/" or "jpg/",
// the file name without its extension.
std::vector<TextureFile> TextureFilesOf(const std::map<std::string, std::string>& entries, const std::string& texture) {
  const std::map<std::string, int> formats = {{".tex", kTextureTEX}, {".tga", kTextureTGA}, {".jpg", kTextureJPEG}};
  std::vector<TextureFile> files;
  for (const auto& [entry, bytes] : entries) {
    const std::filesystem::path path(entry);
    const std::string folder = path.parent_path().string();
    if ((folder == "texture" || folder == "jpg") && path.stem() == texture && formats.count(path.extension()) > 0)
      files.push_back({entry, formats.at(path.extension())});
  }
  return files;
}

class Sample : public MainWindow {
protected:
  void SetUp() override {
    MainWindow::SetUp();
    WriteSampleArchive(Path());
    WriteCameraPresets(ProgramDir() + "data/cameras");
    Start();
    form->show();
    ASSERT_TRUE(ProcessEventsUntil([this] { return form->pnlOpenGL->hRC != nullptr; })) << form->pnlOpenGL->errorText;
    ChooseFile("sample.ar");
    ASSERT_EQ(form->fileList->ItemCount(), 1);
  }

  std::string Path() const { return dir.File("sample.ar"); }

  // Clicks the car at item in the car list; the sample's car of that name.
  const SampleCar& Select(int item) {
    form->listViewCars->SetItemIndex(item);
    const std::string description = form->listViewCars->Item(item)->Caption;
    for (const SampleCar& car : SampleCars())
      if (car.description == description) return car;
    throw std::runtime_error("no sample car " + description);
  }

  CarDetails& Details() { return form->system.carDetails; }

  Point Position(const std::string& object) {
    const auto& row = Details().matrices.at(object).mtx->rows[3];
    return {row[0], row[1], row[2]};
  }

  // Every track bar at the value of the car's tune files.
  void CheckMechanicalSheet(const SampleCar& car) {
    ASSERT_EQ(form->tools.tuneControls.size(), car.tune.size());
    for (size_t row = 0; row < car.tune.size(); ++row)
      EXPECT_EQ(form->tools.tuneControls[row]->valueLabel->Caption(), car.tune[row]) << car.baseName << " row " << row;
    EXPECT_FALSE(form->buttonSaveMechanicalTuning->Enabled()) << car.baseName;
  }

  // Wheels on the ground at the corners and fenders over the front wheels,
  // each mesh placed by its matrix; a trailer behind the car. The buttons
  // move them.
  void CheckOpticalSheet(const SampleCar& car) {
    const std::string& base = car.baseName;
    for (const std::string object : {"WHL0", "WHL1", "WHL2", "WHL3", "FNDR0", "FNDR1"}) {
      CMesh& mesh = MeshNamed(Details().model, object + "_H");
      const Point position = Position(AnsiLowerCase(object));
      for (const size_t axis : {0, 2}) EXPECT_NEAR(MiddleOf(mesh, axis), position[axis], 1e-4f) << base << " " << object;
      if (object.starts_with("WHL")) {
        EXPECT_NEAR(EndOf(mesh, 1, false), 0, 1e-4f) << base << " " << object;
      }
    }
    EXPECT_LT(Position("whl0")[0], 0) << base;
    EXPECT_GT(Position("whl1")[0], 0) << base;
    EXPECT_LT(Position("whl2")[0], 0) << base;
    EXPECT_GT(Position("whl3")[0], 0) << base;
    EXPECT_EQ(Position("whl0")[2], Position("whl1")[2]) << base;
    EXPECT_EQ(Position("whl2")[2], Position("whl3")[2]) << base;
    EXPECT_NE(Position("whl0")[2], Position("whl2")[2]) << base;
    EXPECT_EQ(Position("fndr0"), Position("whl0")) << base;
    EXPECT_EQ(Position("fndr1"), Position("whl1")) << base;
    CheckSuspensionButtons(car);

    if (!car.trailer) return;
    const float carEnd = EndOf(MeshNamed(Details().model, "BODY_H"), 2, true);
    for (const char* mesh : {"TBODY_H", "TDRAWBAR_H", "TWHL0_H", "TWHL1_H"})
      EXPECT_GE(EndOf(MeshNamed(Details().model, mesh), 2, false), carEnd) << base << " " << mesh;
    for (const char* object : {"twhl0", "twhl1"})
      EXPECT_EQ(Details().matrices.at(object).fileName.find("geometry/" + base + "_trailer_"), 0u) << object;
    EXPECT_EQ(MeshNamed(Details().model, "THITCH_H").faces.Count(), 0);
  }

  // The car looks towards negative z, away from its trailer: a front height
  // click raises the wheels and fenders in the front half of the body, a rear
  // one the wheels in the rear half and the trailer's.
  void CheckSuspensionButtons(const SampleCar& car) {
    const float middle = MiddleOf(MeshNamed(Details().model, "BODY_H"), 2);
    const std::vector<std::string> front = RaisedByClick(form->frontHeight);
    EXPECT_EQ(front, (std::vector<std::string>{"fndr0", "fndr1", "whl0", "whl1"})) << car.baseName;
    for (const std::string& object : front) EXPECT_LT(Position(object)[2], middle) << car.baseName << " " << object;

    std::vector<std::string> rear = {"whl2", "whl3"};
    if (car.trailer) rear.insert(rear.begin(), {"twhl0", "twhl1"});
    EXPECT_EQ(RaisedByClick(form->rearHeight), rear) << car.baseName;
    for (const char* object : {"whl2", "whl3"}) EXPECT_GT(Position(object)[2], middle) << car.baseName << " " << object;
  }

  // The objects, in name order, that an up click on the up-down raises by its step.
  std::vector<std::string> RaisedByClick(TUpDown* upDown) {
    std::map<std::string, float> heights;
    for (const auto& [object, matrix] : Details().matrices) heights[object] = Position(object)[1];
    QTest::mouseClick(upDown->Button(btNext), Qt::LeftButton);
    std::vector<std::string> raised;
    for (const auto& [object, height] : heights) {
      if (Position(object)[1] == height) continue;
      EXPECT_FLOAT_EQ(Position(object)[1], height + 0.1f) << object;
      raised.push_back(object);
    }
    EXPECT_TRUE(form->buttonSaveOpticalTuning->Enabled());
    return raised;
  }

  // "installed", the car's own camera files, or one of the presets.
  void CheckCamerasSheet(const SampleCar& car) {
    std::set<std::string> items = {"installed"};
    for (const std::string& preset : SampleCameraPresets()) items.insert(preset);
    for (TComboBox* comboBox : {form->comboBoxHoodCamera, form->comboBoxNearCamera, form->comboBoxFarCamera}) {
      const std::vector<std::string> listed = Items(*comboBox);
      EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), items) << car.baseName;
      EXPECT_EQ(comboBox->ItemIndex(), 0) << car.baseName;
    }
    const auto entries = ReadArchiveEntries(Path());
    for (const std::string camera : {".campovcs", "_near.camtrackcs", "_far.camtrackcs"})
      EXPECT_EQ(entries.count("tune/camera/" + car.baseName + camera), 1u) << car.baseName << camera;
  }

  // The car has a damage file to make unbreakable.
  void CheckMiscSheet(const SampleCar& car) {
    dialogs.Clear();
    form->buttonMakeCarUnbreakable->click();
    EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Damage settings were succesfully saved in the AR archive."}))
        << car.baseName;
    dialogs.Clear();
  }
};

TEST_F(Sample, TheArchivePassesUnzipAndListsItsCars) {
  EXPECT_TRUE(UnzipTestPasses(Path()));
  std::vector<std::string> descriptions;
  for (const SampleCar& car : SampleCars()) descriptions.push_back(car.description);
  std::sort(descriptions.begin(), descriptions.end());
  EXPECT_GE(descriptions.size(), 2u);
  EXPECT_EQ(Captions(*form->listViewCars), descriptions);
  EXPECT_TRUE(std::any_of(SampleCars().begin(), SampleCars().end(), [](const SampleCar& car) { return car.trailer; }));
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(Sample, EverySheetLoadsTheValuesOfEachCar) {
  for (int item = 0; item < form->listViewCars->ItemCount(); ++item) {
    const SampleCar& car = Select(item);
    EXPECT_TRUE(form->pageControl->Enabled()) << car.baseName;
    EXPECT_TRUE(form->pageControl->Visible()) << car.baseName;
    EXPECT_EQ(Captions(*form->listViewPaintjobs), SamplePaintjobs()) << car.baseName;
    EXPECT_TRUE(Details().paintjobSuffixesValid) << car.baseName;
    EXPECT_EQ(Details().paintjobCount, 3) << car.baseName;
    EXPECT_TRUE(form->buttonDelete->Enabled()) << car.baseName;
    CheckMechanicalSheet(car);
    CheckOpticalSheet(car);
    CheckCamerasSheet(car);
    CheckMiscSheet(car);
  }

  form->buttonRemoveDamageTextures->click();
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Damages textures were succesfully removed from the AR archive."}));
  for (const auto& [entry, bytes] : ReadArchiveEntries(Path())) EXPECT_EQ(entry.find("_dmg"), std::string::npos) << entry;
  EXPECT_TRUE(UnzipTestPasses(Path()));
}

TEST_F(Sample, EachPaintjobFindsItsTexturesInEveryFormat) {
  const auto entries = ReadArchiveEntries(Path());
  COpenGL& renderer = form->tools.openGL;
  for (int item = 0; item < form->listViewCars->ItemCount(); ++item) {
    const std::string& base = Select(item).baseName;
    const CList<CMaterial>& materials = Details().model.materials;
    const int paintjobs = form->listViewPaintjobs->ItemCount();
    std::set<std::string> bodies;
    // Starting after the paintjob that the car selection loaded, each choice loads anew.
    for (int step = 1; step <= paintjobs; ++step) {
      const int paintjob = (form->system.loadedPaintjob + 1) % paintjobs;
      for (int slot = 0; slot < materials.Count(); ++slot) ClearSlot(renderer, slot);
      form->listViewPaintjobs->SetItemIndex(paintjob);
      ASSERT_EQ(form->system.loadedPaintjob, paintjob);

      std::set<int> formats;
      for (int slot = 0; slot < materials.Count(); ++slot) {
        const std::string& texture = materials.Item(slot)->textureName;
        const auto files = TextureFilesOf(entries, texture);
        ASSERT_EQ(files.size(), 1u) << base << " " << texture;
        const Image expected = Decoded(renderer, entries.at(files[0].entry), files[0].format);
        EXPECT_GT(expected.width, 1) << files[0].entry;
        EXPECT_EQ(SlotImage(renderer, slot), expected) << base << " paintjob " << paintjob << " " << files[0].entry;
        formats.insert(files[0].format);
      }
      EXPECT_EQ(formats, (std::set<int>{kTextureTGA, kTextureJPEG, kTextureTEX})) << base << " paintjob " << paintjob;
      bodies.insert(SlotImage(renderer, 0).rgba);
    }
    EXPECT_EQ(bodies.size(), static_cast<size_t>(paintjobs)) << base << ": a paintjob of its own colour each";
  }
  EXPECT_TRUE(dialogs.Boxes().empty());
}

Point PositionOf(const CVertex& v) { return {v.x, v.y, v.z}; }

// A mesh's faces in groups that share no corner position: the solids that
// the mesh is made of, each a list of face numbers.
std::vector<std::vector<int>> SolidsOf(CMesh& mesh) {
  std::vector<int> parent(static_cast<size_t>(mesh.faces.Count()));
  const auto root = [&parent](int face) {
    while (parent[face] != face) face = parent[face];
    return face;
  };
  std::map<Point, int> firstFaceAt;
  for (int f = 0; f < mesh.faces.Count(); ++f) {
    parent[f] = f;
    for (int corner = 0; corner < 3; ++corner) {
      const auto [first, isNew] = firstFaceAt.emplace(PositionOf(*mesh.GetFaceVertex(f, corner)), f);
      if (!isNew) parent[root(f)] = root(first->second);
    }
  }
  std::map<int, std::vector<int>> byRoot;
  for (int f = 0; f < mesh.faces.Count(); ++f) byRoot[root(f)].push_back(f);
  std::vector<std::vector<int>> solids;
  for (auto& [face, members] : byRoot) solids.push_back(std::move(members));
  return solids;
}

// The corners of the solid's faces whose normal does not point away from the
// middle of the solid's corners.
int InwardCorners(CMesh& mesh, const std::vector<int>& solid) {
  const float corners = 3.0f * static_cast<float>(solid.size());
  Point middle{};
  for (const int f : solid)
    for (int corner = 0; corner < 3; ++corner) {
      const Point at = PositionOf(*mesh.GetFaceVertex(f, corner));
      for (size_t axis = 0; axis < 3; ++axis) middle[axis] += at[axis] / corners;
    }
  int inward = 0;
  for (const int f : solid)
    for (int corner = 0; corner < 3; ++corner) {
      const CVertex& v = *mesh.GetFaceVertex(f, corner);
      if (v.nx * (v.x - middle[0]) + v.ny * (v.y - middle[1]) + v.nz * (v.z - middle[2]) <= 0) ++inward;
    }
  return inward;
}

// The shapes' triangles are turned to agree with their normals, so the
// normals themselves must point out for back-face culling to keep the outside.
TEST_F(Sample, EveryDrawnFaceTurnsCounterClockwiseAroundItsNormalsAndTheyPointOut) {
  for (int item = 0; item < form->listViewCars->ItemCount(); ++item) {
    const std::string& base = Select(item).baseName;
    C3DModel& model = Details().model;
    for (int m = 0; m < model.meshes.Count(); ++m) {
      CMesh& mesh = *model.meshes.Item(m);
      int clockwise = 0;
      for (int f = 0; f < mesh.faces.Count(); ++f) {
        const CVertex& a = *mesh.GetFaceVertex(f, 0);
        const CVertex& b = *mesh.GetFaceVertex(f, 1);
        const CVertex& c = *mesh.GetFaceVertex(f, 2);
        const Point ab = {b.x - a.x, b.y - a.y, b.z - a.z}, ac = {c.x - a.x, c.y - a.y, c.z - a.z};
        const Point turn = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
        const float facing = turn[0] * (a.nx + b.nx + c.nx) + turn[1] * (a.ny + b.ny + c.ny) + turn[2] * (a.nz + b.nz + c.nz);
        if (facing <= 0) ++clockwise;
      }
      EXPECT_EQ(clockwise, 0) << base << " " << mesh.name;
      // A fender's arch bends round its wheel: its inner faces look towards its middle.
      if (mesh.name.starts_with("FNDR")) continue;
      for (const std::vector<int>& solid : SolidsOf(mesh))
        EXPECT_EQ(InwardCorners(mesh, solid), 0) << base << " " << mesh.name << " solid of face " << solid[0];
    }
  }
}

}  // namespace
