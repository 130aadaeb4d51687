#pragma once
// ImageMagick (/usr/bin/convert) as a writer and reader of reference images.

#include <string>
#include <vector>

// Runs convert with the arguments; true when it succeeded.
bool Convert(const std::vector<std::string>& arguments);

// Writes width x height pixels (RGBA bytes, top row first) through convert
// into output, with the options given before the output name; with alpha
// false the alpha bytes are left out of the picture.
bool WriteImage(const std::string& output, int width, int height, const std::string& rgba,
                bool alpha, const std::vector<std::string>& options);

// The picture as ImageMagick decodes it, its rows put the way up that the
// file's origin says: RGBA bytes, top row first.
std::string ReadImageRGBA(const std::string& path);

// A picture of flat 8 x 8 blocks, each of its own colour and alpha.
std::string PatternRGBA(int width, int height);
// The same picture with every other column of blocks noise.
std::string NoisyPatternRGBA(int width, int height);

// The bytes of a 16 x 16 JPEG of the pattern that convert writes into output
// with the options, its frame header changed to announce width x height
// pixels; empty when convert fails or writes no frame header.
std::string JpegAnnouncing(const std::string& output, const std::vector<std::string>& options, int width,
                           int height);
