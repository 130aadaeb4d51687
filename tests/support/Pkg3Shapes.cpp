/*
 * Builds boxes, cylinders and arches from separate flat triangles. The shape functions work out
 * positions, normals and texture coordinates and hand them to SolidStrip, where Band passes
 * through Quad and Quad through Triangle, the one place that stores vertices and settles the
 * winding. Shape code may therefore list corners in either direction, but its normals must point
 * outwards. Faces with different shaders are collected in separate strips, since a section carries
 * a single shader index.
 */
#include "support/Pkg3Shapes.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

Pkg3Point Minus(const Pkg3Point& a, const Pkg3Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Pkg3Point Cross(const Pkg3Point& a, const Pkg3Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Dot(const Pkg3Point& a, const Pkg3Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Pkg3Point Scaled(const Pkg3Point& a, float factor) { return {a[0] * factor, a[1] * factor, a[2] * factor}; }

// A point at the radius from the x axis, at the angle from the z axis towards y.
Pkg3Point OnCircle(float x, float radius, float angle) {
  return {x, radius * std::sin(angle), radius * std::cos(angle)};
}

// A strip that grows by triangles and quads, each with vertices of its own.
class SolidStrip {
public:
  // Corners in turn around the face, either way round.
  void Quad(const Pkg3Vertex& a, const Pkg3Vertex& b, const Pkg3Vertex& c, const Pkg3Vertex& d) {
    // The halves share the diagonal from a to c, so corners given in a crossed order would overlap
    // instead of filling the face.
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

  // Stored counter-clockwise around the corners' normals.
  void Triangle(const Pkg3Vertex& a, Pkg3Vertex b, Pkg3Vertex c) {
    // The cross product points to the side from which a, b, c run counter-clockwise. For (0, 0,
    // 0), (0, 1, 0), (1, 0, 0) with normals along +z it is (0, 0, -1), the dot product is -3, and
    // b and c change places.
    const Pkg3Point turn = Cross(Minus(b.position, a.position), Minus(c.position, a.position));
    const Pkg3Point normal = {a.normal[0] + b.normal[0] + c.normal[0], a.normal[1] + b.normal[1] + c.normal[1],
                              a.normal[2] + b.normal[2] + c.normal[2]};
    // Whole vertices are swapped, so normals and texture coordinates travel with their positions.
    if (Dot(turn, normal) < 0) std::swap(b, c);
    for (const Pkg3Vertex& corner : {a, b, c}) {
      // The index is taken before the push, so it names the slot the corner is about to fill; 16
      // bits allow 65536 vertices per strip.
      strip_.indices.push_back(static_cast<uint16_t>(strip_.vertices.size()));
      strip_.vertices.push_back(corner);
    }
  }

  // The band of a tube around the x axis between two angles, facing away
  // from the axis (facing 1) or towards it (facing -1).
  void Band(float radius, float halfWidth, float from, float to, float facing, float u0, float u1) {
    // A point on the unit circle at x = 0 is also the direction away from the axis. Each edge has
    // its own normal, so neighbouring bands agree where they meet and shade as a curve.
    const Pkg3Point normal0 = Scaled(OnCircle(0, 1, from), facing);
    const Pkg3Point normal1 = Scaled(OnCircle(0, 1, to), facing);
    Quad({OnCircle(-halfWidth, radius, from), normal0, {u0, 0}}, {OnCircle(halfWidth, radius, from), normal0, {u0, 1}},
         {OnCircle(halfWidth, radius, to), normal1, {u1, 1}}, {OnCircle(-halfWidth, radius, to), normal1, {u1, 0}});
  }

  Pkg3Section Section(int32_t shader) const { return {shader, {strip_}}; }

private:
  Pkg3Strip strip_;
};

}  // namespace

std::vector<Pkg3Section> Pkg3Box(const Pkg3Point& from, const Pkg3Point& to, int32_t sideShader,
                                 int32_t capShader) {
  SolidStrip sides, caps;
  for (int axis = 0; axis < 3; ++axis)
    for (const bool far : {false, true}) {
      // The face's other two axes: up it (y on a side) and across it.
      const int up = axis == 1 ? 2 : 1;
      // Axis numbers add up to 3, so the remaining one is what is left: an x face has up 1 and
      // across 2, a y face up 2 and across 0.
      const int across = 3 - axis - up;
      Pkg3Point normal{};
      // This points outwards only if from is below to on every axis.
      normal[axis] = far ? 1.0f : -1.0f;
      Pkg3Vertex corners[4];
      // Read together, the two tables walk around the face: near-near, far-near, far-far,
      // near-far, the order Quad needs.
      const bool acrossFar[4] = {false, true, true, false};
      const bool upFar[4] = {false, false, true, true};
      for (int k = 0; k < 4; ++k) {
        Pkg3Point& position = corners[k].position;
        position[axis] = far ? to[axis] : from[axis];
        position[across] = acrossFar[k] ? to[across] : from[across];
        position[up] = upFar[k] ? to[up] : from[up];
        corners[k].normal = normal;
        // v is 0 at the far end of the up axis, which puts the picture's top row at the greatest y
        // on a side and the greatest z on a cap.
        corners[k].texCoord = {acrossFar[k] ? 1.0f : 0.0f, upFar[k] ? 0.0f : 1.0f};
      }
      (axis == 1 ? caps : sides).Quad(corners[0], corners[1], corners[2], corners[3]);
    }
  return {sides.Section(sideShader), caps.Section(capShader)};
}

std::vector<Pkg3Section> Pkg3Cylinder(float radius, float width, int segments, int32_t treadShader,
                                      int32_t capShader) {
  SolidStrip tread, caps;
  const float half = width / 2;
  const auto angle = [segments](int i) { return 2 * std::numbers::pi_v<float> * static_cast<float>(i) / segments; };
  // Angle 0 maps to (1, 0.5) and a quarter turn, where y is highest, to (0.5, 0), the middle of
  // the top row.
  const auto capTexCoord = [](float a) { return std::array<float, 2>{0.5f + 0.5f * std::cos(a), 0.5f - 0.5f * std::sin(a)}; };
  for (int i = 0; i < segments; ++i) {
    const float from = angle(i), to = angle(i + 1);
    // The last band ends at u = 1 instead of returning to 0, which works because the seam's
    // vertices are not shared.
    tread.Band(radius, half, from, to, 1, static_cast<float>(i) / segments, static_cast<float>(i + 1) / segments);
    for (const float side : {-1.0f, 1.0f}) {
      const Pkg3Point normal = {side, 0, 0};
      // Both caps are fans around their centre with the same corner order; Triangle reverses the
      // one that would face inwards.
      caps.Triangle({{side * half, 0, 0}, normal, {0.5f, 0.5f}}, {OnCircle(side * half, radius, from), normal, capTexCoord(from)},
                    {OnCircle(side * half, radius, to), normal, capTexCoord(to)});
    }
  }
  return {tread.Section(treadShader), caps.Section(capShader)};
}

Pkg3Section Pkg3Arch(float innerRadius, float outerRadius, float width, int segments, int32_t shader) {
  SolidStrip arch;
  const float half = width / 2;
  // Half a turn, from +z over the top to -z. There must be at least one segment, because the ends
  // below divide by the count even when the band loop does not run.
  const auto angle = [segments](int i) { return std::numbers::pi_v<float> * static_cast<float>(i) / segments; };
  for (int i = 0; i < segments; ++i) {
    const float from = angle(i), to = angle(i + 1);
    const float u0 = static_cast<float>(i) / segments, u1 = static_cast<float>(i + 1) / segments;
    arch.Band(outerRadius, half, from, to, 1, u0, u1);
    arch.Band(innerRadius, half, from, to, -1, u0, u1);
    for (const float side : {-1.0f, 1.0f}) {
      const Pkg3Point normal = {side, 0, 0};
      const float x = side * half;
      arch.Quad({OnCircle(x, innerRadius, from), normal, {u0, 0}}, {OnCircle(x, outerRadius, from), normal, {u0, 1}},
                {OnCircle(x, outerRadius, to), normal, {u1, 1}}, {OnCircle(x, innerRadius, to), normal, {u1, 0}});
    }
  }
  // The two ends stand level with the axis and face down.
  for (const int end : {0, segments}) {
    const Pkg3Point down = {0, -1, 0};
    const float a = angle(end);
    arch.Quad({OnCircle(-half, innerRadius, a), down, {0, 0}}, {OnCircle(half, innerRadius, a), down, {1, 0}},
              {OnCircle(half, outerRadius, a), down, {1, 1}}, {OnCircle(-half, outerRadius, a), down, {0, 1}});
  }
  return arch.Section(shader);
}
