#pragma once
// The in-memory 3D model: meshes of vertices and faces, materials, and the
// owning pointer lists that hold them.

#include "rtl/PointerList.h"
#include "rtl/StringList.h"
#include "vcl/Dialogs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// An owning list of heap objects. Element access through items raises
// EListError outside the list.
template <class T>
class CList {
public:
  CList() : items(new TList), noDelete(false) {}
  ~CList() {
    if (noDelete) return;
    Clear();
    delete items;
  }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;

  // Deletes every element, whatever noDelete says; the list stays usable.
  void Clear() {
    for (int i = 0; i < items->Count(); ++i) delete static_cast<T*>(items->Items(i));
    items->Clear();
  }

  // Typed views of items.
  int Count() const { return items->Count(); }
  T* Item(int index) const { return static_cast<T*>(items->Items(index)); }
  // Takes ownership of element.
  int Add(T* element) { return items->Add(element); }

  TList* items;
  bool noDelete;  // when set, the destructor frees nothing
};

// A list that names itself in its bounds-check message.
template <class T>
class CListDebug : public CList<T> {
public:
  explicit CListDebug(std::string name) : name(std::move(name)) {}

  // True inside the list; otherwise shows a message box and returns false.
  bool CheckIndex(int i) {
    const int count = this->Count();
    if (i >= 0 && i < count) return true;
    ShowMessage(name + " index of bound " + std::to_string(i) + " of " + std::to_string(count));
    return false;
  }

  std::string name;
};

class CVertex {
public:
  // Position of this minus b; texture coordinate and normal 0.
  CVertex operator-(const CVertex& b) const;
  // Adds b's position; texture coordinate and normal unchanged.
  CVertex& operator+=(const CVertex& b);
  void SetPosition(const float p[3]);
  void SetTexCoord(const float t[2]);

  float x = 0, y = 0, z = 0;
  float u = 0, v = 0;
  float nx = 0, ny = 0, nz = 0;
};

// A triangle: corner indices into the mesh's vertices, and a material index
// (-1: untextured).
class CFace {
public:
  int vertex[3] = {0, 0, 0};
  int material = 0;
};

class CTransformation {
public:
  float position[3] = {0, 0, 0};
  float xzScale = 1.0f;  // drawn with scale (xzScale, 1, xzScale)
  float scale = 1.0f;
  float angle = 0;  // degrees
  int axis = 2;     // 1 X, 2 Y, 3 Z
  float matrix[16];  // column-major; used instead of the above when useMatrix is set
  bool useMatrix = false;
};

class CMesh {
public:
  explicit CMesh(const std::string& name);

  // Sets the name and the vertex list's debug name.
  void SetName(const std::string& name);
  // Corner of face number face. Raises EListError for a face or vertex index
  // outside its list, the latter after the vertex list's message box.
  CVertex* GetFaceVertex(int face, int corner);

  std::string name;
  CTransformation transformation;
  CListDebug<CVertex> vertices;
  CList<CFace> faces;
  CList<CTransformation> instances;  // when not empty, the mesh is drawn once per instance
};

class CMaterial {
public:
  std::string name;
  std::string textureName;  // the texture in use
  float colorA[4] = {1, 1, 1, 1};  // colour of textured faces
  float colorB[4] = {1, 1, 1, 1};
  float colorC[4] = {1, 1, 1, 1};
  CList<std::string> variantTextures;  // texture name per paintjob
};

class C3DModel {
public:
  C3DModel() = default;

  // The lower-case texture name of every material, in material order.
  std::unique_ptr<TStringList> GetTextureNames() const;

  CList<CMaterial> materials;
  CList<CMesh> meshes;  // destroyed before the materials
};

void CopyColor(float destination[4], const float source[4]);
// Each byte times 1/255.
void ColorFromBytes(float destination[4], const uint8_t source[4]);
