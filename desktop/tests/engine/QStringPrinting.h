#pragma once

#include <QString>

#include <ostream>

// Failing expectations show texts as text, not as code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
