#pragma once
// The sample cars' textures, each in the file format it is stored in. The
// painted parts take the paintjob's colour and carry a pattern, so that a
// change of paintjob shows in the 3D view.

#include <array>
#include <cstdint>
#include <string>

using Rgb = std::array<uint8_t, 3>;

// Body panels: paint with two racing stripes and a door line, as TEX.
std::string BodyTexture(const Rgb& paint);
// The cabin's sides: two windows in a painted frame, as TGA.
std::string CabinTexture(const Rgb& paint);
// A wheel's face: painted spokes in a silver rim, as JPEG.
std::string RimTexture(const Rgb& paint);
// The tread of a tyre, the same for every paintjob, as TGA.
std::string TyreTexture();
// Scratched grey for a damaged body, as TEX.
std::string DamageTexture();
