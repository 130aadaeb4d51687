#pragma once
// Entry names and contents of the archive benchmarks' archives.

#include <cstddef>
#include <random>
#include <string>

constexpr int kEntries = 4000;

inline std::string TextName(int i) { return "tune/text" + std::to_string(i) + ".txt"; }
inline std::string DataName(int i) { return "texture/data" + std::to_string(i) + ".tex"; }

// Appends words of car settings until the text holds at least size bytes.
inline void AppendWords(std::string& text, size_t size, std::mt19937& random) {
  const char* const words[] = {"mass", "power", "gear", "brake", "steer", "wheel", "=", "\r\n", "1200", "0.35", "rpm"};
  while (text.size() < size) text += std::string(words[random() % std::size(words)]) + " ";
}

// Appends count incompressible bytes.
inline void AppendNoise(std::string& bytes, size_t count, std::mt19937& random) {
  for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(random()));
}
