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
