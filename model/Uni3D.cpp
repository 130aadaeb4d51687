/*
 * Does position arithmetic on vertices, keeps a mesh's name in step with its vertex list's,
 * follows face corners to vertices and converts colours. Faces hold indices, not pointers, so
 * GetFaceVertex goes through both lists on each call.
 */
#include "model/Uni3D.h"

#include "rtl/Text.h"

CVertex CVertex::operator-(const CVertex& b) const {
  CVertex difference;
  difference.x = x - b.x;
  difference.y = y - b.y;
  difference.z = z - b.z;
  return difference;
}

CVertex& CVertex::operator+=(const CVertex& b) {
  x += b.x;
  y += b.y;
  z += b.z;
  return *this;
}

void CVertex::SetPosition(const float p[3]) {
  x = p[0];
  y = p[1];
  z = p[2];
}

void CVertex::SetTexCoord(const float t[2]) {
  u = t[0];
  v = t[1];
}

CMesh::CMesh(const std::string& name) : vertices("Vertexs") { SetName(name); }

void CMesh::SetName(const std::string& newName) {
  name = newName;
  vertices.name = "Object:" + newName + " vertex";
}

CVertex* CMesh::GetFaceVertex(int face, int corner) {
  // corner must be 0 to 2: it indexes a plain array, while face is checked by Item.
  const int k = faces.Item(face)->vertex[corner];
  vertices.CheckIndex(k);
  return vertices.Item(k);
}

std::unique_ptr<TStringList> C3DModel::GetTextureNames() const {
  auto names = std::make_unique<TStringList>();
  for (int i = 0; i < materials.Count(); ++i) names->Add(AnsiLowerCase(materials.Item(i)->textureName));
  return names;
}

void CopyColor(float destination[4], const float source[4]) {
  for (int i = 0; i < 4; ++i) destination[i] = source[i];
}

void ColorFromBytes(float destination[4], const uint8_t source[4]) {
  // The product is taken in long double and narrowed to float at the end: 51 becomes 0.2 and 255
  // becomes 1.
  const long double factor = 1.0L / 255.0L;
  for (int i = 0; i < 4; ++i) destination[i] = static_cast<float>(source[i] * factor);
}
