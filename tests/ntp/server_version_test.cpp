// The version text cut out of a mode-6 reply.
#include "server_version.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A read-variables response whose count field is the data's length unless given.
std::vector<std::uint8_t> Reply(const std::string& data,
                                std::optional<std::uint16_t> count = std::nullopt) {
  std::vector<std::uint8_t> reply(12 + data.size(), 0);
  reply[0] = 0x16;
  reply[1] = 0x82;
  reply[2] = 0x01;
  const std::uint16_t n = count.value_or(static_cast<std::uint16_t>(data.size()));
  reply[10] = static_cast<std::uint8_t>(n >> 8);
  reply[11] = static_cast<std::uint8_t>(n);
  std::copy(data.begin(), data.end(), reply.begin() + 12);
  return reply;
}

}  // namespace

TEST(ScanServerVersion, CutsTheQuotedVersionOutOfTheData) {
  const std::string eighty(80, 'a');
  const std::string eightyOne(81, 'b');
  const std::string hundred = std::string(81, 'c') + std::string(19, 'd');
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Reply;
    std::string Version;
  } cases[] = {
      {"classic ntpd", Reply("version=\"ntpd 4.2.8p15@1.3728-o\", processor=\"x86_64\""),
       "ntpd 4.2.8p15@1.3728-o"},
      {"quote at once", Reply("version=\"\", processor=\"x86_64\""), ""},
      {"80 characters and the quote", Reply("version=\"" + eighty + "\""), eighty},
      {"81 characters and the quote", Reply("version=\"" + eightyOne + "\""), eightyOne},
      {"no quote: 81 characters", Reply("version=\"" + hundred), std::string(81, 'c')},
      {"81 characters, then more before the quote", Reply("version=\"" + hundred + "\""),
       std::string(81, 'c')},
      {"ntpsec's list starts elsewhere",
       Reply("leap=0, stratum=8, precision=-24, rootdelay=0.000, rootdisp=1.234, "
             "refid=127.127.1.0,\r\nversion=\"ntpd ntpsec-1.2.2\", tai=37"),
       "ntpd ntpsec-1.2.2"},
      {"no version variable", Reply("leap=0, stratum=8, precision=-24"), ""},
      {"empty data", Reply(""), ""},
      {"header only, short", {0x16, 0x82, 0x01}, ""},
      {"nothing", {}, ""},
      // The data ends where the datagram ends, whatever the count says.
      {"count beyond the datagram", Reply("version=\"ntpd 4", 400), "ntpd 4"},
      {"datagram ends at the marker", Reply("version=\"", 400), ""},
      // Bytes past the count field's data are no part of the variable list.
      {"marker past the count", Reply("leap=0, version=\"ntpd\"", 7), ""},
      {"version cut by the count", Reply("version=\"ntpd 4.2.8\"", 13), "ntpd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScanServerVersion(c.Reply), c.Version) << c.Name;
  }
}

TEST(ScanServerVersion, MarkerInTheHeaderDoesNotCount) {
  // A header whose bytes happen to spell the marker's start must not shift the scan.
  std::vector<std::uint8_t> reply = Reply("leap=0");
  const std::string fake = "version=\"";
  std::copy(fake.begin(), fake.end(), reply.begin() + 2);
  reply[10] = 0;
  reply[11] = 6;
  EXPECT_EQ(ScanServerVersion(reply), "");
}

TEST(ScanServerVersion, HighBytesAreWindows1252) {
  std::string data = "version=\"";
  data += "\x80 caf\xE9 \x81\x9F\xA0\xFF";
  data += "\"";
  // Euro sign, e-acute, the unassigned 0x81 as U+0081, 0x9F as Y-diaeresis, NBSP, y-diaeresis.
  EXPECT_EQ(ScanServerVersion(Reply(data)), "\u20AC caf\u00E9 \u0081\u0178\u00A0\u00FF");
}

TEST(ScanServerVersion, CountsCharactersNotUtf8Bytes) {
  const std::string data = "version=\"" + std::string(100, '\xE9');
  std::string expected;
  for (int i = 0; i < 81; ++i) expected += "\u00E9";
  EXPECT_EQ(ScanServerVersion(Reply(data)), expected);
}
