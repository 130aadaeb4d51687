/*
 * Checks how CarDetails builds a car from an archive and writes moved matrices back to it. A
 * typical test packs synthetic geometry, matrices and tune files into a fresh archive, runs
 * ExtractCar, and compares mesh names, vertex positions and the matrix map with values worked out
 * by hand. The optical tuning tests go on to MoveObject and SaveOpticalTuning, then read the
 * archive from disk again. Extraction has to come first, because moving and saving work on the
 * model and matrices it leaves in the shared fixture object. Recorders capture message boxes and
 * progress steps, so the failure tests can also check what the user sees and that no progress
 * window stays behind.
 */
#include "archive/ARArchive.h"
#include "car/CarDetails.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"
#include "support/ArchiveFixture.h"
#include "support/DialogRecorder.h"
#include "support/MtxFixture.h"
#include "support/Pkg3Fixture.h"
#include "support/ProgressRecorder.h"
#include "support/SeparatorScope.h"
#include "support/TempDir.h"
#include "vcl/Application.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Position = std::array<float, 3>;
using Variants = std::vector<std::vector<std::string>>;  // the shader names of each paint variant

const char* const kCaption = "Extracting the car...";

// An archive of the given entries in a fresh directory, opened.
class CarArchive {
public:
  // The check is an EXPECT because the fatal ASSERT macros contain a return with a value-less
  // expression that a constructor does not accept. A failed open is therefore reported, but the
  // test runs on.
  explicit CarArchive(const std::vector<FixtureEntry>& entries) {
    WriteArchive(Path(), entries);
    EXPECT_TRUE(archive.Open(Path()));
  }
  std::string Path() const { return dir.File("cars.ar"); }

  // Declared before the archive, so the directory exists when the constructor asks for Path() and
  // is destroyed only after the archive object.
  TempDir dir;
  ARArchive archive;
};

// Sets the base name alone. Entry names follow from it: "coupe" leads to geometry/coupe.pkg,
// geometry/coupe_trailer.pkg and geometry/coupe_<object>.mtx.
std::shared_ptr<CarInfo> Car(const std::string& baseName) {
  auto car = std::make_shared<CarInfo>();
  car->baseName = baseName;
  return car;
}

// Mesh i is one triangle at x = 10 i, y 0..1, z 0.
Pkg3Builder Geometry(const std::vector<std::string>& meshes,
                     const Variants& variants = {{"coupe_red"}, {"coupe_blue"}}) {
  Pkg3Builder pkg;
  pkg.Shaders(variants);
  float x = 0;
  // The post-increment gives the first mesh x = 0, the second 10 and the third 20. The distinct
  // positions let a test tell a mesh that was moved by the wrong matrix from one left in place.
  for (const std::string& mesh : meshes) pkg.Mesh(mesh, {Pkg3Triangles(1, x++ * 10, 0)});
  return pkg;
}

const CMesh& MeshAt(const CarDetails& details, int index) { return *details.model.meshes.Item(index); }

// Returns a plain array so that positions compare exactly. The tests keep to offsets such as 0.25,
// 0.5 and 1.5, which binary floats hold without rounding.
Position VertexAt(const CarDetails& details, int mesh, int vertex = 0) {
  const CVertex& v = *MeshAt(details, mesh).vertices.Item(vertex);
  return {v.x, v.y, v.z};
}

Position Plus(Position a, float x, float y, float z) { return {a[0] + x, a[1] + y, a[2] + z}; }

std::vector<std::string> MeshNames(const CarDetails& details) {
  std::vector<std::string> names;
  for (int m = 0; m < details.model.meshes.Count(); ++m) names.push_back(MeshAt(details, m).name);
  return names;
}

// GoogleTest builds a new fixture for each test, so details starts empty there. Within one test it
// is reused on purpose, to show that a later extraction replaces what an earlier one left.
class CarDetailsTest : public ::testing::Test {
protected:
  void SetUp() override { Application->Initialize(); }
  bool Extract(CarArchive& archive, std::shared_ptr<TStringList> templates = nullptr) {
    return details.ExtractCar(archive.archive, Car("coupe"), std::move(templates));
  }
  DialogRecorder boxes;
  // Records from the start of the test and keeps adding. Tests that extract repeatedly, or check
  // only the save, create a local recorder just before the call they measure.
  ProgressRecorder progress;
  CarDetails details;
};

// --- the record ---

TEST_F(CarDetailsTest, DecimalCommaFollowsTheLocaleAtConstruction) {
  // The object has to be constructed inside the scope, since the separator is read at
  // construction. The fixture's own details was built earlier and would not show the change.
  for (const auto& [separator, comma] : {std::pair{',', true}, std::pair{'.', false}}) {
    const SeparatorScope scope(separator);
    EXPECT_EQ(CarDetails().decimalComma, comma) << separator;
  }
}

// Covers an empty list, a negative index and an index equal to the size. With two suffixes, 0 and
// 1 are valid and 2 is already outside.
TEST_F(CarDetailsTest, PaintjobSuffixOutsideTheListIsEmpty) {
  EXPECT_EQ(details.GetPaintjobSuffix(0), "");
  details.paintjobSuffixes = {"_red", "_blue"};
  EXPECT_EQ(details.GetPaintjobSuffix(-1), "");
  EXPECT_EQ(details.GetPaintjobSuffix(2), "");
  EXPECT_EQ(details.GetPaintjobSuffix(1), "_blue");
}

// Clear drops the model, matrices and tune files but leaves the car pointer and the three paintjob
// fields. The extraction beforehand fills all of these, so that an empty result really comes from
// Clear.
TEST_F(CarDetailsTest, ClearKeepsTheCarAndThePaintjobFields) {
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"BODY_H"}).Bytes()},
                      {"geometry/coupe_body.mtx", MtxAt(1, 2, 3)},
                      {"tune/vehicle/coupe.vehcarsim", "Mass = 1200\r\n"}});
  auto templates = std::make_shared<TStringList>();
  templates->Add("tune/vehicle/XXX.vehcarsim");
  ASSERT_TRUE(Extract(archive, templates));
  const auto car = details.car;

  details.Clear();
  EXPECT_EQ(details.model.meshes.Count(), 0);
  EXPECT_EQ(details.model.materials.Count(), 0);
  EXPECT_TRUE(details.matrices.empty());
  EXPECT_TRUE(details.tuneFiles.empty());
  EXPECT_EQ(details.car, car);
  EXPECT_EQ(details.paintjobCount, 2);
  EXPECT_EQ(details.paintjobSuffixes, (std::vector<std::string>{"_red", "_blue"}));
  EXPECT_TRUE(details.paintjobSuffixesValid);
}

// --- extraction ---

TEST_F(CarDetailsTest, ExtractsCarPlacedByItsMatrices) {
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"BODY_H", "WHL0_H", "Spoiler_H"}).Bytes()},
                      {"geometry/coupe_body.mtx", MtxAt(0, 0.5f, 0)},
                      {"geometry/coupe_WHL0.mtx", MtxAt(1, 0.25f, 1.5f)}});
  ASSERT_TRUE(Extract(archive));

  // The gauge has 7 steps, but a car without a trailer ends at 4. With a trailer the count goes on
  // to 6, as the hitch test shows.
  EXPECT_EQ(progress.Steps(),
            (std::vector<ProgressStep>{{kCaption, 7, 1}, {kCaption, 7, 2}, {kCaption, 7, 3}, {kCaption, 7, 4}}));
  EXPECT_EQ(GaugeWindowsLeft(), 0);
  EXPECT_EQ(MeshNames(details), (std::vector<std::string>{"BODY_H", "WHL0_H", "Spoiler_H"}));
  EXPECT_EQ(VertexAt(details, 0), (Position{0, 0.5f, 0}));
  // Vertex 1 of the second mesh: 10 for the mesh, 1 for the vertex within the triangle and 1 from
  // the matrix give x = 12.
  EXPECT_EQ(VertexAt(details, 1, 1), (Position{11 + 1, 0.25f, 1.5f}));
  EXPECT_EQ(VertexAt(details, 2), (Position{20, 0, 0}));  // no matrix: where the geometry put it
  ASSERT_EQ(details.matrices.size(), 2u);
  // The entry is stored as coupe_body.mtx, yet the recorded name takes its spelling from the mesh
  // BODY_H without the _H. The lookup in the archive ignores case, and the map key is the
  // lower-case object name.
  EXPECT_EQ(details.matrices.at("body").fileName, "geometry/coupe_BODY.mtx");
  EXPECT_EQ(details.matrices.at("whl0").fileName, "geometry/coupe_WHL0.mtx");
}

// Meshes whose names mark them as lights, metal grille, hitch, shadow or siren parts lose their
// faces, so they are not drawn as surfaces, while their vertices stay. The matrix of such a mesh
// is still kept, as the grille shows.
TEST_F(CarDetailsTest, AuxiliaryMeshesKeepVerticesButLoseFaces) {
  const std::vector<std::string> meshes = {"Body_H", "HeadLight_H", "Grille_Metal_H", "Hitch_H",
                                           "SHADOW_H", "Siren_BRN_H", "Exhaust_H"};
  CarArchive archive({{"geometry/coupe.pkg", Geometry(meshes).Bytes()},
                      {"geometry/coupe_grille_metal.mtx", MtxAt(0, 1, 0)}});
  ASSERT_TRUE(Extract(archive));
  const std::vector<int> faces = {1, 0, 0, 0, 0, 0, 1};
  for (int m = 0; m < static_cast<int>(meshes.size()); ++m) {
    EXPECT_EQ(MeshAt(details, m).faces.Count(), faces[m]) << meshes[m];
    EXPECT_EQ(MeshAt(details, m).vertices.Count(), 3) << meshes[m];
  }
  EXPECT_EQ(details.matrices.count("grille_metal"), 1u);
}

// The trailer shift is the car's hitch position minus the trailer's, plus 1 in z; a missing hitch
// matrix counts as zero. With both, (1, 2, 3) - (0, 0, 1) + (0, 0, 1) gives (1, 2, 3). With the
// car's alone it is (1, 2, 4), and with neither (0, 0, 1).
TEST_F(CarDetailsTest, TrailerJoinsTheCarAtTheHitch) {
  struct Case {
    const char* name;
    bool carHitch;
    bool trailerHitch;
    Position offset;  // added to every trailer vertex
  };
  const Case cases[] = {
      {"both hitches", true, true, {1, 2, 3 - 1 + 1.0f}},
      {"no hitch", false, false, {0, 0, 1.0f}},
      {"car hitch only", true, false, {1, 2, 3 + 1.0f}},
  };
  for (const Case& c : cases) {
    std::vector<FixtureEntry> entries = {
        {"geometry/coupe.pkg", Geometry({"BODY_H", "Hitch_H"}).Bytes()},
        {"geometry/coupe_trailer.pkg", Geometry({"Box_H", "Hitch_H", "Trailer_H"}).Bytes()},
        {"geometry/coupe_trailer_box.mtx", MtxAt(0, 0, -4)},
        {"geometry/coupe_trailer_trailer.mtx", MtxAt(9, 9, 9)}};
    if (c.carHitch) entries.push_back({"geometry/coupe_hitch.mtx", MtxAt(1, 2, 3)});
    if (c.trailerHitch) entries.push_back({"geometry/coupe_trailer_hitch.mtx", MtxAt(0, 0, 1)});
    CarArchive archive(entries);
    ProgressRecorder steps;
    ASSERT_TRUE(Extract(archive)) << c.name;

    EXPECT_EQ(steps.Progress(), (std::vector<int>{1, 2, 3, 4, 5, 6})) << c.name;
    EXPECT_EQ(MeshNames(details), (std::vector<std::string>{"BODY_H", "Hitch_H", "Box_H", "Hitch_H", "Trailer_H"}));
    const auto [dx, dy, dz] = c.offset;
    // Mesh 2 is the first trailer mesh, and x starts again at 0 in the trailer's own package. Its
    // matrix and the hitch shift add up: with both hitches the vertex lands at (1, 2, 3 - 4) = (1,
    // 2, -1).
    EXPECT_EQ(VertexAt(details, 2), Plus({0, 0, -4}, dx, dy, dz)) << c.name;
    // The archive does hold a matrix at (9, 9, 9) for this mesh, but an object named trailer is
    // passed over. Only the shift applies: 20 for the third mesh plus 1 for the vertex, then the
    // offset.
    EXPECT_EQ(VertexAt(details, 4, 1), Plus({21, 0, 0}, dx, dy, dz)) << c.name;  // no matrix for trailer_h
    EXPECT_EQ(details.matrices.count("trailer"), 0u) << c.name;
  }
}

// A trailer entry of zero bytes counts as absent: no error, no extra meshes, and the progress
// stops at 4 as for a car alone.
TEST_F(CarDetailsTest, EmptyTrailerEntryIsNoTrailer) {
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"BODY_H"}).Bytes()}, {"geometry/coupe_trailer.pkg", ""}});
  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(progress.Progress(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(MeshNames(details), std::vector<std::string>{"BODY_H"});
}

// The geometry is missing in the first round and present but empty in the second; both must fail
// alike, even though a trailer package exists. The good extraction beforehand leaves state behind,
// so the checks show which fields a failure resets and which it keeps.
TEST_F(CarDetailsTest, GeometryWithoutDataIsReported) {
  CarArchive good({{"geometry/coupe.pkg", Geometry({"BODY_H"}).Bytes()}});
  ASSERT_TRUE(Extract(good));
  for (const bool emptyEntry : {false, true}) {
    std::vector<FixtureEntry> entries = {{"geometry/sedan_trailer.pkg", Geometry({"BOX_H"}).Bytes()}};
    if (emptyEntry) entries.push_back({"geometry/sedan.pkg", ""});
    CarArchive archive(entries);
    boxes.Clear();
    ProgressRecorder steps;
    const auto sedan = Car("sedan");

    EXPECT_FALSE(details.ExtractCar(archive.archive, sedan, nullptr));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Cannot extract geometry file.");
    EXPECT_EQ(boxes.Boxes()[0].type, mtError);
    EXPECT_EQ(boxes.Boxes()[0].buttons, static_cast<TMsgDlgButtons>(mbOK));
    EXPECT_EQ(steps.Progress(), std::vector<int>{1});
    EXPECT_EQ(GaugeWindowsLeft(), 0);
    // The new car is already set when the geometry fails, so details.car names the car that could
    // not be loaded.
    EXPECT_EQ(details.car, sedan);
    EXPECT_EQ(details.model.meshes.Count(), 0);
    EXPECT_TRUE(details.paintjobSuffixes.empty());
    EXPECT_FALSE(details.paintjobSuffixesValid);
    EXPECT_EQ(details.paintjobCount, 2);  // left from the car before
  }
}

TEST_F(CarDetailsTest, ArchiveErrorLeavesNoProgressWindow) {
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"BODY_H"}).Bytes()}});
  // The archive was opened while the file existed, so the failure arises during extraction, with
  // the progress window already in play. It has to be closed while the exception unwinds.
  std::filesystem::remove(archive.Path());
  EXPECT_ANY_THROW(Extract(archive));
  EXPECT_EQ(GaugeWindowsLeft(), 0);
}

// A tune file is stored under its template as given, not under its entry name. The placeholder is
// matched in any case, but only its first occurrence is replaced: "XXX/XXX.txt" finds
// coupe/XXX.txt. A template without an entry adds no key, and Text() ends each line with CR LF,
// including a last line that had no break.
TEST_F(CarDetailsTest, TuneFilesKeyedByTemplate) {
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"BODY_H"}).Bytes()},
                      {"tune/vehicle/coupe.vehcarsim", "Mass = 1200\nBrakeCoef = 1\n"},
                      {"coupe/XXX.txt", "a"}});
  auto templates = std::make_shared<TStringList>();
  for (const char* t : {"tune/vehicle/xxx.vehcarsim", "XXX/XXX.txt", "tune/XXX_dash.asNode"}) templates->Add(t);
  ASSERT_TRUE(Extract(archive, templates));
  ASSERT_EQ(details.tuneFiles.size(), 2u);
  EXPECT_EQ(details.tuneFiles.at("tune/vehicle/xxx.vehcarsim")->Text(), "Mass = 1200\r\nBrakeCoef = 1\r\n");
  EXPECT_EQ(details.tuneFiles.at("XXX/XXX.txt")->Text(), "a\r\n");

  // A null list and an empty one behave alike, and both clear the tune files of the extraction
  // before.
  for (const auto& none : {std::shared_ptr<TStringList>(), std::make_shared<TStringList>()}) {
    ASSERT_TRUE(Extract(archive, none));
    EXPECT_TRUE(details.tuneFiles.empty());
  }
}

TEST_F(CarDetailsTest, TwoCarsOfOneArchiveInTurnDropUnsavedChanges) {
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"WHL0_H"}).Bytes()},
                      {"geometry/coupe_whl0.mtx", MtxAt(1, 1, 1)},
                      {"geometry/sedan.pkg", Geometry({"WHL0_H", "Trunk_H"}, {{"sedan_grey"}}).Bytes()},
                      {"geometry/sedan_whl0.mtx", MtxAt(2, 2, 2)}});
  ASSERT_TRUE(Extract(archive));
  // Not saved, so the move exists only in memory. When coupe is extracted again, y is back at the
  // stored 1, not 1.5.
  details.MoveObject("WHL0", 0.5f, 0.5f);

  ASSERT_TRUE(details.ExtractCar(archive.archive, Car("sedan"), nullptr));
  EXPECT_EQ(MeshNames(details), (std::vector<std::string>{"WHL0_H", "Trunk_H"}));
  EXPECT_EQ(VertexAt(details, 0), (Position{2, 2, 2}));
  EXPECT_EQ(details.matrices.at("whl0").fileName, "geometry/sedan_WHL0.mtx");
  // The sedan has a single paint variant, which counts as no paintjobs; the 2 of the coupe must
  // not linger.
  EXPECT_EQ(details.paintjobCount, 0);

  ASSERT_TRUE(Extract(archive));
  EXPECT_EQ(VertexAt(details, 0), (Position{1, 1, 1}));
  EXPECT_EQ(details.matrices.at("whl0").mtx->rows[3][1], 1.0f);
  EXPECT_EQ(details.paintjobCount, 2);
}

// --- paintjob suffixes ---

TEST_F(CarDetailsTest, PaintjobSuffixesOverTheCarAndTrailerMaterials) {
  CarArchive archive(
      {{"geometry/coupe.pkg", Geometry({"BODY_H"}, {{"coupe_red"}, {"coupe_blue"}, {"coupe_black"}}).Bytes()},
       {"geometry/coupe_trailer.pkg", Geometry({"BOX_H"}, {{"box_red"}, {"box_blue"}}).Bytes()}});
  // The second run shows that the suffixes are rebuilt, not appended to the first list. The car
  // has three variants and the trailer two, and the expected count is 2.
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(Extract(archive));
    EXPECT_EQ(details.paintjobCount, 2);
    EXPECT_EQ(details.paintjobSuffixes, (std::vector<std::string>{"_red", "_blue"}));
    EXPECT_TRUE(details.paintjobSuffixesValid);
  }
}

// --- matrices and optical tuning ---

class OpticalTuning : public CarDetailsTest {
protected:
  // Reads the file from disk again, so it shows what was really written. A missing entry makes
  // at() throw, which fails the test.
  static std::string Entry(const CarArchive& archive, const std::string& name) {
    return ReadArchiveEntries(archive.Path()).at(name);
  }
  // Computes the expected file after a move. The matrix is four rows of three 4-byte floats, so
  // row 3, the position, starts at byte 3 * 3 * 4 = 36. The bytes before it are copied, never
  // passed through float arithmetic.
  static std::string MovedRow3(const std::string& mtx, float dx, float dy) {
    float row[3];
    std::memcpy(row, mtx.data() + 36, sizeof row);
    row[0] += dx;
    row[1] += dy;
    return mtx.substr(0, 36) + std::string(reinterpret_cast<const char*>(row), sizeof row);
  }
};

TEST_F(OpticalTuning, MovesAndSavesRowsZeroToTwoBitForBit) {
  // Negative zero, a denormal and a NaN with a payload keep their bits only if rows 0 to 2 are
  // carried over untouched. Comparing bytes is necessary, as a NaN is unequal to itself and -0
  // equals 0.
  float oddRows[12] = {-0.0f, 1e-40f, 0, 0, 1, 0, 0, 0, 1, 1, 0.25f, 1.5f};
  const uint32_t nanBits = 0x7FC01234;
  std::memcpy(&oddRows[3], &nanBits, 4);
  std::array<float, 12> values;
  std::copy(std::begin(oddRows), std::end(oddRows), values.begin());
  const std::string wheel = MtxBytes(values);
  const std::string body = MtxAt(0, 0.5f, 0);
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"BODY_H", "WHL0_H", "whl0_Rim_H"}).Bytes()},
                      {"geometry/coupe_body.mtx", body},
                      {"geometry/coupe_whl0.mtx", wheel},
                      {"texture/coupe_red.tex", std::string(300, 'x')}});
  ASSERT_TRUE(Extract(archive));

  details.MoveObject("whl0", 0.5f, -0.25f);
  // The first argument of MoveObject goes to y and the second to x. From (11, 0.25, 1.5) the
  // vertex moves to (10.75, 0.75, 1.5).
  EXPECT_EQ(VertexAt(details, 1), Plus({10 + 1, 0.25f, 1.5f}, -0.25f, 0.5f, 0));
  EXPECT_EQ(VertexAt(details, 2), (Position{20, 0, 0}));  // object name whl0_Rim
  ProgressRecorder steps;
  ASSERT_TRUE(details.SaveOpticalTuning(archive.archive));
  const char* caption = "Saving optical tuning settings...";
  EXPECT_EQ(steps.Steps(), (std::vector<ProgressStep>{{caption, 3, 1}, {caption, 3, 2}}));
  EXPECT_EQ(GaugeWindowsLeft(), 0);
  EXPECT_TRUE(UnzipTestPasses(archive.Path()));
  EXPECT_EQ(Entry(archive, "geometry/coupe_whl0.mtx"), MovedRow3(wheel, -0.25f, 0.5f));
  EXPECT_EQ(Entry(archive, "geometry/coupe_body.mtx"), body);
  EXPECT_EQ(Entry(archive, "texture/coupe_red.tex"), std::string(300, 'x'));

  details.MoveObject("WHL0", 0.5f, -0.25f);
  ASSERT_TRUE(details.SaveOpticalTuning(archive.archive));
  // The second move adds to the first, also after a save in between: x goes 1, 0.75, 0.5 and y
  // goes 0.25, 0.75, 1.25.
  EXPECT_EQ(Entry(archive, "geometry/coupe_whl0.mtx"), MovedRow3(MovedRow3(wheel, -0.25f, 0.5f), -0.25f, 0.5f));
}

// A matrix is 12 floats, 48 bytes. Of the 40-byte file, ten floats are read, so row 3 becomes (10,
// 0, 0) and the save pads with eight zero bytes. Of the 60-byte file, the last 12 bytes are
// ignored and not written back.
TEST_F(OpticalTuning, ShortAndLongMatrixFilesSaveAsFortyEightBytes) {
  const std::string full = MtxBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  struct Case {
    std::string stored;
    std::string saved;
    Position placed;  // of the mesh's first vertex, at the origin in the geometry
  };
  const Case cases[] = {
      {full.substr(0, 40), full.substr(0, 40) + std::string(8, '\0'), {10, 0, 0}},
      {full + std::string(12, '\x7F'), full, {10, 11, 12}},
  };
  for (const Case& c : cases) {
    CarArchive archive({{"geometry/coupe.pkg", Geometry({"BODY_H"}).Bytes()},
                        {"geometry/coupe_body.mtx", c.stored}});
    ASSERT_TRUE(Extract(archive));
    EXPECT_EQ(VertexAt(details, 0), c.placed);
    ASSERT_TRUE(details.SaveOpticalTuning(archive.archive));
    EXPECT_EQ(Entry(archive, "geometry/coupe_body.mtx"), c.saved);
  }
}

// Only the final _H is cut from a mesh name, so Door_Left_H gives the object Door_Left, and
// neither "door" nor "Left" alone selects it. TRAILER_H gets no matrix although the archive has
// one, and stays at x = 10.
TEST_F(OpticalTuning, ObjectNamesAndSkippedMeshes) {
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"Door_Left_H", "TRAILER_H"}).Bytes()},
                      {"geometry/coupe_Door_Left.mtx", MtxAt(0, 1, 0)},
                      {"geometry/coupe_TRAILER.mtx", MtxAt(0, 1, 0)}});
  ASSERT_TRUE(Extract(archive));
  ASSERT_EQ(details.matrices.size(), 1u);
  EXPECT_EQ(details.matrices.begin()->first, "door_left");
  EXPECT_EQ(details.matrices.begin()->second.fileName, "geometry/coupe_Door_Left.mtx");
  EXPECT_EQ(VertexAt(details, 1), (Position{10, 0, 0}));

  details.MoveObject("door", 1, 1);
  details.MoveObject("Left", 1, 1);
  EXPECT_EQ(VertexAt(details, 0), (Position{0, 1, 0}));
  EXPECT_EQ(details.matrices.at("door_left").mtx->rows[3][1], 1.0f);
}

// The map holds one matrix per object name, and the trailer is read after the car, so its matrix
// takes the place of the car's. A move shifts both meshes, y from 1 to 1.5 and from 2 to 2.5, but
// the save writes the trailer's entry alone.
TEST_F(OpticalTuning, CarAndTrailerMeshOfOneNameShareTheLaterMatrix) {
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"Axle_H"}).Bytes()},
                      {"geometry/coupe_trailer.pkg", Geometry({"Axle_H"}).Bytes()},
                      {"geometry/coupe_axle.mtx", MtxAt(0, 1, 0)},
                      {"geometry/coupe_trailer_axle.mtx", MtxAt(0, 2, 0)}});
  ASSERT_TRUE(Extract(archive));
  ASSERT_EQ(details.matrices.size(), 1u);
  EXPECT_EQ(details.matrices.at("axle").fileName, "geometry/coupe_trailer_Axle.mtx");

  details.MoveObject("axle", 0.5f, 0);
  EXPECT_EQ(VertexAt(details, 0), (Position{0, 1.5f, 0}));
  EXPECT_EQ(VertexAt(details, 1), (Position{0, 2.5f, 1}));
  ASSERT_TRUE(details.SaveOpticalTuning(archive.archive));
  EXPECT_EQ(Entry(archive, "geometry/coupe_axle.mtx"), MtxAt(0, 1, 0));
  EXPECT_EQ(Entry(archive, "geometry/coupe_trailer_axle.mtx"), MtxAt(0, 2.5f, 0));
}

TEST_F(OpticalTuning, SaveWithoutMatricesTouchesNoFile) {
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"WHL0_H"}).Bytes()}});
  ASSERT_TRUE(Extract(archive));
  details.MoveObject("whl0", 0.5f, 0);
  EXPECT_EQ(VertexAt(details, 0), (Position{0, 0.5f, 0}));
  const std::string before = ReadWholeFile(archive.Path());
  // Equal bytes alone would not rule out a rewrite with the same content; the unchanged time does.
  const auto modified = std::filesystem::last_write_time(archive.Path());

  ProgressRecorder steps;
  EXPECT_TRUE(details.SaveOpticalTuning(archive.archive));
  EXPECT_EQ(steps.Progress(), (std::vector<int>{1, 2}));
  EXPECT_EQ(ReadWholeFile(archive.Path()), before);
  EXPECT_EQ(std::filesystem::last_write_time(archive.Path()), modified);
  EXPECT_FALSE(std::filesystem::exists(archive.Path() + ".temp.tmp"));
}

// A package that takes the car's own matrices and refuses a later one: the
// save stops there and nothing is written.
TEST_F(OpticalTuning, AMatrixThatCannotBePackedStopsTheSave) {
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"WHL0_H"}).Bytes()},
                      {"geometry/coupe_whl0.mtx", MtxAt(0, 1, 0)}});
  ASSERT_TRUE(Extract(archive));
  details.MoveObject("whl0", 0.5f, 0);
  // The entry name comes to 9 + 70000 + 4 = 70013 characters, more than the 65535 that the 16-bit
  // name length of a ZIP entry can express.
  details.matrices["zzz"] = MTXData{details.matrices.at("whl0").mtx, "geometry/" + std::string(70000, 'z') + ".mtx"};
  const std::string before = ReadWholeFile(archive.Path());

  EXPECT_FALSE(details.SaveOpticalTuning(archive.archive));
  EXPECT_EQ(GaugeWindowsLeft(), 0);
  EXPECT_EQ(ReadWholeFile(archive.Path()), before);
  EXPECT_FALSE(std::filesystem::exists(archive.Path() + ".temp.tmp"));
}

// Here the failure arrives as an exception, where a matrix that cannot be packed gives false.
// Either way the progress window must be gone and the archive must keep its bytes.
TEST_F(OpticalTuning, FailedRewriteLeavesNoProgressWindow) {
  CarArchive archive({{"geometry/coupe.pkg", Geometry({"WHL0_H"}).Bytes()},
                      {"geometry/coupe_whl0.mtx", MtxAt(0, 1, 0)}});
  ASSERT_TRUE(Extract(archive));
  std::filesystem::create_directory(archive.Path() + ".temp.tmp");  // the temporary file cannot be made
  const std::string before = ReadWholeFile(archive.Path());
  EXPECT_THROW(details.SaveOpticalTuning(archive.archive), EStreamError);
  EXPECT_EQ(GaugeWindowsLeft(), 0);
  EXPECT_EQ(ReadWholeFile(archive.Path()), before);
}

}  // namespace
