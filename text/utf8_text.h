#pragma once
// Text as bytes: UTF-8 read and written strictly (no overlong forms, no surrogates, nothing
// above U+10FFFF), the printable-ASCII tests that wire formats use, and the code points that
// must never reach a screen as they are (controls and Unicode's invisible format characters).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Length of the UTF-8 sequence that starts at text[at] and its code point, or 0 when the
// bytes there are no valid sequence.
int DecodeUtf8(std::string_view text, std::size_t at, char32_t& codePoint);

// Whole valid UTF-8.
bool IsUtf8(std::string_view text);

// Appends the code point as UTF-8; false (and nothing appended) for a surrogate or a number
// above U+10FFFF.
bool AppendUtf8(char32_t codePoint, std::string& text);

// ASCII from the blank to the tilde (0x20..0x7E).
constexpr bool IsPrintableAscii(std::uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F;
}
// Printable ASCII without the blank (0x21..0x7E): a letter of a name or a code.
constexpr bool IsVisibleAscii(std::uint8_t byte) {
  return byte > 0x20 && byte < 0x7F;
}

// A control character (C0, DEL, C1), Unicode's line and paragraph separator, or a format
// character (category Cf: the bidirectional embeddings, overrides and isolates, zero-width
// characters, the byte order mark, ...): what can break, hide or reorder the text around it
// when shown.
bool IsControlOrFormat(char32_t codePoint);
