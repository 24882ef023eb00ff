// Server text as it is shown: printable characters on one line.
#include "printable_text.h"

#include <gtest/gtest.h>

TEST(PrintableText, KeepsTextAndReplacesControls) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string In, Out;
  } cases[] = {
      {"ntpd 4.2.8p15@1.3728-o", "ntpd 4.2.8p15@1.3728-o"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\x1B[2Jb", "a" + r + "[2Jb"},
      {"a\x7F"
       "b",
       "a" + r + "b"},
      {"a\xC2\x9B"
       "b",
       "a" + r + "b"},  // C1 control
      {"a\xFF"
       "b",
       "a" + r + "b"},     // not UTF-8
      {"a\xC3", "a" + r},  // cut sequence
      {"line\r\nnext", "line" + r + r + "next"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.In), c.Out) << c.In;
}

// Characters that reorder or hide what is shown around them, as in a version text that ends
// with a right-to-left override: each is replaced like a control character.
TEST(PrintableText, ReplacesBidiControlsAndOtherFormatCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string In, Out;
  } cases[] = {
      {"ntpd 4.2.8\u202E51p", "ntpd 4.2.8" + r + "51p"},  // right-to-left override
      {"\u202A\u202B\u202C\u202D", r + r + r + r},        // embeddings, pop
      {"a\u2066b\u2067c\u2068d\u2069", "a" + r + "b" + r + "c" + r + "d" + r},  // isolates
      {"a\u200Bb\u200Fc\uFEFFd\u00ADe", "a" + r + "b" + r + "c" + r + "d" + r + "e"},
      {"tag\U000E0041", "tag" + r},                       // a tag character, four bytes
      {"line\u2028next\u2029", "line" + r + "next" + r},  // Unicode's line breaks
      // Neighbours that are no format characters stay.
      {"\u2010\u2027\u206F\u2070", "\u2010\u2027" + r + "\u2070"},
      {"\u05D0\u05D1 \u0627", "\u05D0\u05D1 \u0627"},  // right-to-left letters themselves
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.In), c.Out) << c.In;
}
