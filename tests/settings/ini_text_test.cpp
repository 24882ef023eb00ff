// The settings file's INI text: what reads as text, what is kept as not text, what is no
// settings file at all, and texts that come back as they were written.
#include "ini_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The one value of a file "[General]\nKey=<value>\n".
std::optional<TIniValue> ValueOf(const std::string& value) {
  const auto entries = ParseIniText("[General]\nKey=" + value + "\n");
  if (!entries) return std::nullopt;
  EXPECT_EQ(entries->size(), 1u) << value;
  if (entries->size() != 1) return std::nullopt;
  return entries->front().Value;
}

TEST(IniText, ValuesReadAsTextOrAreKeptAsTheyStand) {
  const struct {
    std::string Value;
    TIniValue Expected;
  } cases[] = {
      {"ntp.example.org", {true, "ntp.example.org"}},
      {"", {true, ""}},
      {"  spaced out  ", {true, "spaced out"}},
      {R"(" spaced ")", {true, " spaced "}},
      {R"("a,b;c=d")", {true, "a,b;c=d"}},
      {R"(tab\tnew\nline\\ \"q\")", {true, "tab\tnew\nline\\ \"q\""}},
      {R"(\x1\x37\x66)",
       {true,
        "\x01"
        "7f"}},
      {R"(\x20ac\x1F600)", {true, "\xE2\x82\xAC\xF0\x9F\x98\x80"}},
      {R"(zero\0\x31)",
       {true, std::string("zero\0"
                          "1",
                          6)}},
      {"zeit-\xC3\xA4", {true, "zeit-\xC3\xA4"}},
      {"host ; a comment", {true, "host"}},
      {"@@at", {true, "@at"}},
      {R"(@String(zero\0\x31))",
       {true, std::string("zero\0"
                          "1",
                          6)}},
      // Qt's typed forms and lists: never decoded, kept as they stand.
      {R"(@Variant(\0\0\0\t\0\0\0\x1))", {false, R"(@Variant(\0\0\0\t\0\0\0\x1))"}},
      {"@ByteArray(abc)", {false, "@ByteArray(abc)"}},
      {"@Size(1 2)", {false, "@Size(1 2)"}},
      {"@Invalid()", {false, "@Invalid()"}},
      {"a.example, b.example", {false, "a.example, b.example"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueOf(c.Value), c.Expected) << c.Value;
  }
}

TEST(IniText, FilesThatAreNoSettingsTextAreRefused) {
  const std::string files[] = {
      "[General]\nno equals sign\n",
      "[General\nKey=x\n",
      "[General]\n=no key\n",
      "Key=\"open quote\n",
      "Key=unknown \\q escape\n",
      "Key=trailing backslash\\\n",
      "Key=\\x110000\n",  // beyond Unicode
      "Key=\\xD800\n",    // a surrogate
      "Key=bad \xFF byte\n",
      "Key=overlong \xC0\xAF\n",
      std::string("Key=zero\0byte\n", 14),
  };
  for (const std::string& file : files) {
    EXPECT_FALSE(ParseIniText(file).has_value()) << file;
  }
}

TEST(IniText, SectionsCommentsAndBlankLines) {
  const auto entries = ParseIniText(
      "\xEF\xBB\xBF; comment\r\nTop=1\r\n\r\n[Other]\n# comment\n  Key = two  \n"
      "[general]\nLate=3\n");
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(*entries, (std::vector<TIniEntry>{{"", "Top", {true, "1"}},
                                              {"Other", "Key", {true, "two"}},
                                              {"", "Late", {true, "3"}}}));
}

TEST(IniText, WrittenTextsComeBackAsTheyWere) {
  const std::string texts[] = {
      "ntp.example.org",
      "",
      " leading and trailing ",
      "a,b;c=d#e[f]",
      "\"quoted\" \\ back\\slash",
      "@at",
      "@@two",
      "@String(x)",
      "tab\tnew\nline\rcr\a\b\f\v",
      std::string("zero\0"
                  "1\0a\0x",
                  9),
      "\x01"
      "7f\x1f"
      "A\x7f",
      "zeit-\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
  };
  std::vector<TIniEntry> entries{{"Other", "Key", {false, "@Size(1 2)"}}};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    entries.push_back({"", "Text" + std::to_string(i), {true, texts[i]}});
  }
  const std::string file = IniText(entries);
  const auto read = ParseIniText(file);
  ASSERT_TRUE(read.has_value()) << file;
  // [General] first, then the other section.
  std::vector<TIniEntry> expected(entries.begin() + 1, entries.end());
  expected.push_back(entries.front());
  EXPECT_EQ(*read, expected) << file;
  EXPECT_EQ(file.substr(0, 26), "[General]\nText0=ntp.exampl");
  EXPECT_NE(file.find("\n\n[Other]\nKey=@Size(1 2)\n"), std::string::npos) << file;
}

}  // namespace
