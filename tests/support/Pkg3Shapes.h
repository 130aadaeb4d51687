#pragma once
// Solid shapes as PKG3 sections, for geometry that looks like something in
// the 3D view. Every vertex carries its outward normal and a texture
// coordinate, and every triangle turns counter-clockwise around its normals,
// so the view's back-face culling keeps the outside.

#include "support/Pkg3Fixture.h"

#include <array>
#include <cstdint>
#include <vector>

using Pkg3Point = std::array<float, 3>;

// A box between two opposite corners. Its four sides use sideShader, its
// top and bottom capShader; each face shows the whole texture, on a side
// with the picture's top row at the top.
std::vector<Pkg3Section> Pkg3Box(const Pkg3Point& from, const Pkg3Point& to, int32_t sideShader,
                                 int32_t capShader);

// A cylinder around the x axis, centred on the origin, like a wheel: the
// tread (the texture wrapped once around) uses treadShader, the two round
// faces (the texture's square fitted onto the circle) capShader.
std::vector<Pkg3Section> Pkg3Cylinder(float radius, float width, int segments, int32_t treadShader,
                                      int32_t capShader);

// The upper half of a tube around the x axis, centred on the origin, like a
// wheel arch.
Pkg3Section Pkg3Arch(float innerRadius, float outerRadius, float width, int segments, int32_t shader);
