/*
 * Runs ImageMagick's convert through the shell and makes the pictures to feed it. Pixels pass
 * through raw files beside the image; these have no header, so size, depth and channel order go on
 * the command line. A failed convert comes back as false or an empty string.
 */
#include "support/ImageMagick.h"

#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Inside single quotes the shell takes every character literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string Quoted(const std::string& argument) {
  std::string quoted = "'";
  for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

bool Convert(const std::vector<std::string>& arguments) {
  std::string command = "/usr/bin/convert";
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

bool WriteImage(const std::string& output, int width, int height, const std::string& rgba,
                bool alpha, const std::vector<std::string>& options) {
  std::string pixels = rgba;
  if (!alpha) {
    pixels.clear();
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) pixels += rgba.substr(i, 3);
  }
  const std::string source = output + ".source.raw";
  WriteWholeFile(source, pixels);
  std::vector<std::string> arguments = {"-size", std::to_string(width) + "x" + std::to_string(height),
                                        "-depth", "8", (alpha ? "rgba:" : "rgb:") + source};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(output);
  return Convert(arguments);
}

std::string ReadImageRGBA(const std::string& path) {
  const std::string decoded = path + ".decoded.raw";
  if (!Convert({path, "-auto-orient", "-depth", "8", "rgba:" + decoded})) return {};
  return ReadWholeFile(decoded);
}

std::string PatternRGBA(int width, int height) {
  std::string rgba;
  rgba.reserve(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Integer division gives all pixels of a block one number. Pixel (8, 0) is in block 7, so
      // red is 371 % 256 = 115 and alpha 255 - 133 = 122.
      const int block = (x / 8) * 7 + (y / 8) * 13;
      rgba += static_cast<char>(block * 53 % 256);
      rgba += static_cast<char>(block * 97 % 256);
      rgba += static_cast<char>(block * 31 % 256);
      rgba += static_cast<char>(255 - block * 19 % 256);
    }
  return rgba;
}

std::string NoisyPatternRGBA(int width, int height) {
  std::string rgba = PatternRGBA(width, height);
  // A fixed seed, so every run gives the same noise.
  unsigned noise = 12345;
  for (size_t i = 0; i < rgba.size(); ++i) {
    noise = noise * 1103515245 + 12345;
    // Byte 32 at width 16 is pixel 8, block column 1, and becomes noise; alpha bytes change too.
    if (i / 4 % static_cast<size_t>(width) / 8 % 2 == 1) rgba[i] = static_cast<char>(noise >> 24);
  }
  return rgba;
}

std::string JpegAnnouncing(const std::string& output, const std::vector<std::string>& options, int width,
                           int height) {
  if (!WriteImage(output, 16, 16, PatternRGBA(16, 16), false, options)) return {};
  std::string bytes = ReadWholeFile(output);
  // A marker that is not found gives npos, the largest value, so min picks the one that exists.
  const size_t frame = std::min(bytes.find("\xFF\xC0"), bytes.find("\xFF\xC2"));  // baseline, progressive
  if (frame == std::string::npos || frame + 9 > bytes.size()) return {};
  // Height and width follow the marker, length and precision, high byte first: a height of 300 is
  // written as 1 and 44.
  bytes[frame + 5] = static_cast<char>(height >> 8);
  bytes[frame + 6] = static_cast<char>(height);
  bytes[frame + 7] = static_cast<char>(width >> 8);
  bytes[frame + 8] = static_cast<char>(width);
  return bytes;
}
