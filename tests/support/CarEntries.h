#pragma once
// The entries of a car in an AR archive, written from code.

#include <string>
#include <vector>

// A ".info" file of the description line alone.
std::string InfoFile(const std::string& description);
// A ".info" file with a "Colors=" line of the names joined by "|".
std::string InfoFile(const std::string& description, const std::vector<std::string>& colors);

// PKG3 geometry of one mesh "BODY_H" with one material that names the
// texture of each paintjob in turn.
std::string PaintedGeometry(const std::vector<std::string>& paintjobTextures);
