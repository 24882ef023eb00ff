#pragma once
// The settings file as text: INI sections and "key=value" lines whose values are plain text,
// quoted and escaped as QSettings writes strings in its INI files, so that files of either
// kind read the same (Qt's @String(...) form included). Nothing in a file is ever decoded as
// anything but text: a value in one of Qt's typed forms (@Variant(...), @ByteArray(...),
// @Size(...), an unquoted list) is kept as it stands in the file and marked as not text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TIniValue {
  bool IsText = true;
  // UTF-8: the text; for a value that is not text, its form in the file.
  std::string Text;

  bool operator==(const TIniValue&) const = default;
};

struct TIniEntry {
  std::string Section;  // empty for [General] and for lines before any section
  std::string Key;      // as it stands in the file
  TIniValue Value;

  bool operator==(const TIniEntry&) const = default;
};

// The entries of a file, in their order. Nothing when the file is not such a text: invalid
// UTF-8 or a zero byte, a line that is neither blank, a comment (";" or "#"), a [section]
// nor key=value, an empty key, an open quote or an unknown escape.
std::optional<std::vector<TIniEntry>> ParseIniText(std::string_view text);

// The file for the entries: those without a section under [General] first, then each
// section in the order of its first entry.
std::string IniText(const std::vector<TIniEntry>& entries);
