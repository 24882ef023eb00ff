#include "ini_text.h"

#include <algorithm>
#include <cstdint>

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

// Whole UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) without a zero byte.
bool IsText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead == 0) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return false;
    std::uint32_t code = lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

bool AppendUtf8(std::uint32_t code, std::string& out) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return true;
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
    } else if (byte < 0x20 || byte == 0x7F) {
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
