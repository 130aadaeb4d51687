#pragma once
// Entry names of the archive benchmark's archive.

#include <string>

constexpr int kEntries = 4000;

inline std::string TextName(int i) { return "tune/text" + std::to_string(i) + ".txt"; }
inline std::string DataName(int i) { return "texture/data" + std::to_string(i) + ".tex"; }
