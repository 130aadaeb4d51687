// Writes the PKG3 seed corpus into the directory argv[1].
#include "support/Pkg3Fixture.h"

#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string dir = std::string(argv[1]) + "/";
  Pkg3XrefItem item;
  item.name = "WHL0";
  // Two variants of two shaders, sharing the name Glass, together with geometry, an offset and a
  // cross-reference.
  Pkg3Builder()
      .Shaders({{"Body_Red", "Glass"}, {"Body_Blue", "Glass"}})
      .Mesh("BODY_H", {Pkg3Triangles(2, 0, 0), Pkg3Triangles(1, 2, 1)})
      .Mesh("WHL0_H", {Pkg3Triangles(1, 0, 5)})
      .Offset(1, 2, 3)
      .Xrefs({item})
      .WriteTo(dir + "car.pkg");
  // Float colours, one mesh without texture coordinates and one of format 0, whose vertices take
  // no bytes in the file.
  Pkg3Builder()
      .Shaders({{"Paint"}}, Pkg3Colors::Float)
      .Mesh("FORMAT12_H", {Pkg3Triangles(2, 0, 0)}, kPkg3Position | kPkg3Normal)
      .Mesh("FORMAT0_H", {Pkg3Triangles(1, 0, 0)}, 0)
      .WriteTo(dir + "formats.pkg");
  // CPKG::Read refuses a magic that does not end in 3, before any record.
  Pkg3Builder().Magic("PKG2").WriteTo(dir + "magic.pkg");
  return 0;
}
