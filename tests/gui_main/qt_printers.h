#pragma once
// Readable GoogleTest output for Qt values.
#include <QDebug>
#include <QString>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QVariant& value, std::ostream* out) {
  QString text;
  QDebug(&text) << value;
  *out << text.toStdString();
}
