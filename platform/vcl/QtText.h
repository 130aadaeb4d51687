#pragma once
// Conversions between the system's Windows-1252 text and Qt's strings.

#include <QString>
#include <string>

QString ToQString(const std::string& text);
std::string FromQString(const QString& text);
