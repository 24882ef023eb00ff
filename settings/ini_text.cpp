#include "ini_text.h"

#include <algorithm>
#include <cstdint>

#include "utf8_text.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool EqualsGeneral(std::string_view name) {
  constexpr std::string_view General = "general";
  return name.size() == General.size() &&
         std::equal(name.begin(), name.end(), General.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

// Whole UTF-8 without a zero byte.
bool IsText(std::string_view text) {
  return text.find('\0') == std::string_view::npos && IsUtf8(text);
}

int DigitValue(char c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// Reads the escape at value[i] (a backslash) into text; i is left on its last character.
bool ReadEscape(std::string_view value, std::size_t& i, std::string& text) {
  if (++i == value.size()) return false;
  const char c = value[i];
  constexpr std::string_view Letters = "abfnrtv";
  constexpr std::string_view Controls = "\a\b\f\n\r\t\v";
  if (const std::size_t letter = Letters.find(c); letter != std::string_view::npos) {
    text += Controls[letter];
    return true;
  }
  if (c == '"' || c == '\'' || c == '\\' || c == '?') {
    text += c;
    return true;
  }
  // \x and hex digits, as many as follow; \ and up to three octal digits.
  const bool hex = c == 'x';
  const int base = hex ? 16 : 8;
  const std::size_t first = hex ? i + 1 : i;
  const std::size_t limit = hex ? value.size() : std::min(value.size(), i + 3);
  std::uint32_t code = 0;
  std::size_t end = first;
  for (int digit; end < limit && (digit = DigitValue(value[end], base)) >= 0; ++end) {
    code = code * base + static_cast<std::uint32_t>(digit);
    if (code > 0x10FFFF) return false;
  }
  if (end == first) return false;
  i = end - 1;
  return AppendUtf8(code, text);
}

// The value after a key's "=": the text, or the value as it stands when it is not text.
std::optional<TIniValue> ParseValue(std::string_view value) {
  value = Trimmed(value);
  std::string text;
  bool quoted = false;
  bool list = false;
  std::size_t kept = 0;  // the text's length up to its last character that is no outer blank
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') {
      quoted = !quoted;
      kept = text.size();
    } else if (c == '\\') {
      if (!ReadEscape(value, i, text)) return std::nullopt;
      kept = text.size();
    } else if (!quoted && c == ';') {
      value = Trimmed(value.substr(0, i));
      break;
    } else {
      if (!quoted && c == ',') list = true;
      text += c;
      if (quoted || !IsBlank(c)) kept = text.size();
    }
  }
  if (quoted) return std::nullopt;
  text.resize(kept);
  // "@@" stands for a text that begins with "@", and Qt writes a text with a zero character
  // in it as @String(...); any other "@" begins one of Qt's types.
  constexpr std::string_view StringForm = "@String(";
  if (!list && text.starts_with("@@")) {
    text.erase(0, 1);
  } else if (!list && text.starts_with(StringForm) && text.ends_with(')')) {
    text = text.substr(StringForm.size(), text.size() - StringForm.size() - 1);
  } else if (list || text.starts_with('@')) {
    return TIniValue{false, std::string(value)};
  }
  return TIniValue{true, std::move(text)};
}

// A text as QSettings writes a string: "@" doubled at the start, backslashes, quotes and
// control characters escaped, and the whole in quotes when it holds ";", "," or "=" or
// begins or ends with a space.
std::string ValueText(const std::string& text) {
  std::string out = text.starts_with('@') ? "@" : "";
  bool needsQuotes = false;
  bool escapeHexDigit = false;  // after \x or \0, so that a digit is not read as part of it
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ';' || c == ',' || c == '=') needsQuotes = true;
    if (escapeHexDigit && DigitValue(c, 16) >= 0) {
      out += "\\x" + std::string(1, "0123456789abcdef"[byte >> 4]) + "0123456789abcdef"[byte & 15];
      continue;
    }
    escapeHexDigit = false;
    constexpr std::string_view Controls = "\a\b\f\n\r\t\v";
    constexpr std::string_view Letters = "abfnrtv";
    if (c == '\0') {
      out += "\\0";
      escapeHexDigit = true;
    } else if (byte < 0x20 && Controls.find(c) != std::string_view::npos) {
      out += '\\';
      out += Letters[Controls.find(c)];
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x80 && !IsPrintableAscii(byte)) {  // an ASCII control
      out += "\\x";
      if (byte >= 16) out += "0123456789abcdef"[byte >> 4];
      out += "0123456789abcdef"[byte & 15];
      escapeHexDigit = true;
    } else {
      out += c;
    }
  }
  if (needsQuotes || text.starts_with(' ') || text.ends_with(' ')) return '"' + out + '"';
  return out;
}

}  // namespace

std::optional<std::vector<TIniEntry>> ParseIniText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!IsText(text)) return std::nullopt;
  std::vector<TIniEntry> entries;
  std::string section;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trimmed(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return std::nullopt;
      const std::string_view name = Trimmed(line.substr(1, line.size() - 2));
      section = EqualsGeneral(name) ? "" : std::string(name);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = Trimmed(line.substr(0, equals));
    std::optional<TIniValue> value = ParseValue(line.substr(equals + 1));
    if (key.empty() || !value) return std::nullopt;
    entries.push_back({section, std::string(key), std::move(*value)});
  }
  return entries;
}

std::string IniText(const std::vector<TIniEntry>& entries) {
  std::vector<std::string> sections{""};
  for (const TIniEntry& entry : entries) {
    if (std::find(sections.begin(), sections.end(), entry.Section) == sections.end()) {
      sections.push_back(entry.Section);
    }
  }
  std::string out;
  for (const std::string& section : sections) {
    std::string lines;
    for (const TIniEntry& entry : entries) {
      if (entry.Section != section) continue;
      lines +=
          entry.Key + '=' + (entry.Value.IsText ? ValueText(entry.Value.Text) : entry.Value.Text);
      lines += '\n';
    }
    if (lines.empty()) continue;
    if (!out.empty()) out += '\n';
    out += '[' + (section.empty() ? std::string("General") : section) + "]\n" + lines;
  }
  return out;
}
