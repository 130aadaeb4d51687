/*
 * Converts text in both directions, with UTF-8 as the middle form.
 */
#include "vcl/QtText.h"

#include "rtl/Text.h"

QString ToQString(const std::string& text) { return QString::fromStdString(AnsiToUtf8(text)); }

std::string FromQString(const QString& text) { return Utf8ToAnsi(text.toStdString()); }
