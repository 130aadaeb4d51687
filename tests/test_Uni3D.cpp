/*
 * These tests pin down how a mesh's vertex and face lists own, name and bounds-check their
 * elements, and how vertices, textures and colours are computed. A bad index is reported in two
 * ways: CheckIndex returns false and shows a dialog, which DialogRecorder captures, while element
 * access raises EListError. GetFaceVertex does both when a face refers to a vertex that is not
 * there. Tests that count freed elements share one static counter, so each must leave it at zero.
 */
#include "model/Uni3D.h"
#include "rtl/Exceptions.h"
#include "support/DialogRecorder.h"

#include <gtest/gtest.h>

namespace {

// Counts live instances, to see what a list frees.
struct Tracked {
  static inline int alive = 0;
  Tracked() { ++alive; }
  ~Tracked() { --alive; }
};

// The vertices are not deleted here: the list frees them, as its noDelete is false by default.
void AddVertices(CMesh& mesh, int count) {
  for (int i = 0; i < count; ++i) mesh.vertices.Add(new CVertex);
}

TEST(CListDebug, CheckIndexShowsTheBoundsMessage) {
  CMesh mesh("BODY");
  AddVertices(mesh, 10);
  const struct {
    int index;
    bool inside;
    const char* text;
  } cases[] = {
      {-1, false, "Object:BODY vertex index of bound -1 of 10"},
      {10, false, "Object:BODY vertex index of bound 10 of 10"},
      {9, true, nullptr},
      {0, true, nullptr},
  };
  for (const auto& c : cases) {
    // A fresh recorder for each case keeps an earlier case's dialog out of this one's
    // expectations.
    DialogRecorder recorder;
    EXPECT_EQ(mesh.vertices.CheckIndex(c.index), c.inside) << c.index;
    if (c.text) {
      EXPECT_EQ(recorder.Texts(), std::vector<std::string>{c.text});
      EXPECT_TRUE(recorder.Boxes().at(0).plain);
    } else {
      EXPECT_TRUE(recorder.Boxes().empty());
    }
  }
}

TEST(CMesh, NamesItsVertexList) {
  EXPECT_EQ(CMesh("").vertices.name, "Object: vertex");
  CMesh mesh("WHL0_H");
  EXPECT_EQ(mesh.name, "WHL0_H");
  // Renaming must reach the vertex list too, since its name begins the text of the bounds message.
  mesh.SetName("BODY");
  EXPECT_EQ(mesh.vertices.name, "Object:BODY vertex");
  EXPECT_FALSE(mesh.vertices.noDelete);
  EXPECT_EQ(mesh.transformation.axis, 2);
  EXPECT_EQ(mesh.transformation.xzScale, 1.0f);
  EXPECT_FALSE(mesh.transformation.useMatrix);
}

TEST(CList, ClearFreesElementsEvenWithNoDelete) {
  CList<Tracked> list;
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  list.Add(new Tracked);
  list.Add(new Tracked);
  list.noDelete = true;
  list.Clear();
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_EQ(list.Count(), 0);
  list.Add(new Tracked);  // still usable
  // With noDelete still true the destructor would leave this last element alive, and the next
  // test's count would be 1 instead of 0.
  list.noDelete = false;
}

TEST(CList, DestructorFreesElementsUnlessNoDelete) {
  { CList<Tracked> list; list.Add(new Tracked); }
  // The inner block has ended, so the list's destructor has already run.
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(CList, ElementAccessOutsideRaisesTheListIndexError) {
  CList<CFace> faces;
  faces.Add(new CFace);
  EXPECT_NO_THROW(faces.items->Items(0));
  EXPECT_THROW(faces.items->Items(1), EListError);
  EXPECT_THROW(faces.Item(-1), EListError);
}

TEST(CVertex, DifferenceAndSumTouchOnlyThePosition) {
  CVertex a;
  const float p[3] = {1, 2, 3}, t[2] = {0.5f, 0.5f};
  a.SetPosition(p);
  a.SetTexCoord(t);
  a.ny = 1;
  CVertex b;
  const float q[3] = {0.5f, 0, 4};
  b.SetPosition(q);
  b.u = 7;
  b.nz = 3;

  // Positions give 1 - 0.5, 2 - 0 and 3 - 4; the rest is zero, although a.u is 0.5 and b.u is 7.
  const CVertex d = a - b;
  EXPECT_EQ(std::vector<float>({d.x, d.y, d.z, d.u, d.v, d.nx, d.ny, d.nz}),
            std::vector<float>({0.5f, 2, -1, 0, 0, 0, 0, 0}));
  // Here a keeps its own texture coordinates and normal, and b's u and nz are ignored.
  a += b;
  EXPECT_EQ(std::vector<float>({a.x, a.y, a.z, a.u, a.v, a.nx, a.ny, a.nz}),
            std::vector<float>({1.5f, 2, 7, 0.5f, 0.5f, 0, 1, 0}));
}

TEST(CMesh, GetFaceVertexChecksBothIndices) {
  CMesh mesh("BODY");
  AddVertices(mesh, 3);
  auto* face = new CFace;
  face->vertex[0] = 2;
  // With three vertices, 2 is the last valid index and 3 the first one outside.
  face->vertex[1] = 3;
  mesh.faces.Add(face);
  DialogRecorder recorder;
  EXPECT_EQ(mesh.GetFaceVertex(0, 0), mesh.vertices.Item(2));
  EXPECT_TRUE(recorder.Boxes().empty());
  EXPECT_THROW(mesh.GetFaceVertex(0, 1), EListError);
  EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"Object:BODY vertex index of bound 3 of 3"});
  EXPECT_THROW(mesh.GetFaceVertex(1, 0), EListError);
}

TEST(CMesh, EmptiedFacesLeaveTheVertices) {
  CMesh mesh("AUX");
  AddVertices(mesh, 3);
  mesh.faces.Add(new CFace);
  mesh.faces.Clear();
  EXPECT_EQ(mesh.faces.Count(), 0);
  EXPECT_EQ(mesh.vertices.Count(), 3);
}

TEST(C3DModel, TextureNamesAreLowerCaseInMaterialOrder) {
  C3DModel model;
  EXPECT_EQ(model.GetTextureNames()->Count(), 0);
  // The empty and the repeated name must both stay, so that a name's position still matches its
  // material's. The last name shows that lowering also covers the single-byte letter 0xC4, which
  // becomes 0xE4.
  for (const char* name : {"Body_Red", "", "body_red", "GL\xC4SS"}) {
    auto* material = new CMaterial;
    material->textureName = name;
    model.materials.Add(material);
  }
  const auto names = model.GetTextureNames();
  EXPECT_EQ(std::vector<std::string>(names->begin(), names->end()),
            (std::vector<std::string>{"body_red", "", "body_red", "gl\xE4ss"}));
}

TEST(Colors, FromBytesAndCopy) {
  const uint8_t bytes[4] = {255, 128, 0, 255};
  float color[4];
  ColorFromBytes(color, bytes);
  EXPECT_EQ(color[0], 1.0f);
  // 128 / 255 is about 0.50196; dividing by 256 would give 0.5 and keep 255 from reaching 1.
  EXPECT_NEAR(color[1], 0.50196, 1e-5);
  EXPECT_EQ(color[2], 0.0f);
  EXPECT_EQ(color[3], 1.0f);
  float copy[4] = {};
  CopyColor(copy, color);
  EXPECT_EQ(std::vector<float>(copy, copy + 4), std::vector<float>(color, color + 4));
  const CMaterial material;
  EXPECT_EQ(std::vector<float>(material.colorA, material.colorA + 4), std::vector<float>(4, 1.0f));
}

}  // namespace
