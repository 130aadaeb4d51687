/*
 * Paints small pictures pixel by pixel and hands them to a fixture writer for TEX, TGA or JPEG.
 * The texture functions give Picture a lambda from pixel position to colour, and Picture turns it
 * into opaque RGBA bytes. Where shapes overlap, the test that comes first in the lambda wins.
 * Nothing is kept between calls.
 */
#include "sample/SampleTextures.h"

#include "support/JpegFixture.h"
#include "support/TexFixture.h"
#include "support/TgaFixture.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {

const Rgb kWhite = {255, 255, 255};
const Rgb kSilver = {196, 198, 204};
const Rgb kRubber = {30, 30, 30};

// The colour darkened (factor below 1) towards black.
Rgb Shade(const Rgb& colour, float factor) {
  Rgb shaded;
  // The cast cuts off the fraction: 255 at 0.7 gives 178. The factor must stay within 0 to 1 for
  // the result to fit a byte.
  for (size_t i = 0; i < 3; ++i) shaded[i] = static_cast<uint8_t>(static_cast<float>(colour[i]) * factor);
  return shaded;
}

// The share of other mixed into colour.
Rgb Mix(const Rgb& colour, const Rgb& other, float share) {
  Rgb mixed;
  for (size_t i = 0; i < 3; ++i)
    mixed[i] = static_cast<uint8_t>(static_cast<float>(colour[i]) * (1 - share) + static_cast<float>(other[i]) * share);
  return mixed;
}

// RGBA bytes, top row first, of the colour that paint gives each pixel.
std::string Picture(int width, int height, const std::function<Rgb(int x, int y)>& paint) {
  std::string rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb colour = paint(x, y);
      rgba += {static_cast<char>(colour[0]), static_cast<char>(colour[1]), static_cast<char>(colour[2]),
               static_cast<char>(255)};
    }
  return rgba;
}

// The upper bound is left out, so 44 to 46 covers rows 44 and 45.
bool Within(int value, int from, int to) { return value >= from && value < to; }

}  // namespace

std::string BodyTexture(const Rgb& paint) {
  constexpr int kSize = 64;
  return TexFile(kSize, kSize, kTexRGBA, Picture(kSize, kSize, [&](int x, int y) {
    // Tested first, so the dark border also closes off the stripes and the door line.
    if (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1) return Shade(paint, 0.7f);
    if (Within(y, 44, 46)) return Shade(paint, 0.55f);
    if (Within(x, 24, 30) || Within(x, 34, 40)) return Mix(paint, kWhite, 0.65f);
    return paint;
  }));
}

std::string CabinTexture(const Rgb& paint) {
  constexpr int kWidth = 64, kHeight = 32;
  const Rgb glass = {36, 52, 72};
  return TgaImage(kWidth, kHeight, Picture(kWidth, kHeight, [&](int x, int y) {
    const bool window = (Within(x, 4, 30) || Within(x, 34, 60)) && Within(y, 4, 25);
    if (!window) return Shade(paint, 0.85f);
    // Adding 64 keeps the left side of % positive. At x 4, y 24 the sum is 44, remainder 12, plain
    // glass; without it -20 would leave -4 and count as a reflection.
    return (x - y + 64) % 16 < 3 ? Mix(glass, kWhite, 0.45f) : glass;
  }));
}

std::string RimTexture(const Rgb& paint) {
  constexpr int kSize = 64;
  return RgbJpeg(kSize, kSize, Picture(kSize, kSize, [&](int x, int y) {
    // The centre of 64 pixels lies between 31 and 32.
    const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
    const float radius = std::hypot(dx, dy);
    if (radius > 30) return kRubber;
    if (radius > 24) return kSilver;
    if (radius < 6) return Shade(kSilver, 0.75f);
    // Five spokes.
    const float turn = (std::atan2(dy, dx) + std::numbers::pi_v<float>) / (2 * std::numbers::pi_v<float>);
    // The fraction restarts five times per turn: turn 0.25 gives 1.25, fraction 0.25, paint; turn
    // 0.5 gives 2.5, fraction 0.5, the dark gap.
    return std::fmod(turn * 5, 1.0f) < 0.3f ? paint : Rgb{40, 40, 44};
  }));
}

std::string TyreTexture() {
  constexpr int kWidth = 64, kHeight = 16;
  return TgaImage(kWidth, kHeight, Picture(kWidth, kHeight, [](int x, int) {
    return x % 8 < 3 ? Rgb{58, 58, 58} : kRubber;
  }));
}

std::string DamageTexture() {
  constexpr int kSize = 16;
  return TexFile(kSize, kSize, kTexRGBA, Picture(kSize, kSize, [](int x, int y) {
    return (x * 7 + y * 3) % 11 == 0 ? Rgb{160, 156, 150} : Rgb{92, 88, 84};
  }));
}
