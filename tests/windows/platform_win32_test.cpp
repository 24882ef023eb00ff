// The Windows halves of platform/ and ntp/: Winsock's resolver and error texts, GetSystemTime
// and GetSystemTimeAsFileTime behind the clocks, the system's ANSI code page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "ansi_text.h"
#include "clocks.h"
#include "ntp_definitions.h"
#include "system_error_text.h"
#include "udp_client.h"

// The UDP client's contract over Winsock is tests/platform/udp_client_test.cpp.
TEST(WinsockUdpClient, SystemResolverStartsWinsockItself) {
  // The first Winsock call of this process may be the resolver's.
  EXPECT_EQ(SystemResolver()("localhost", TAddressFamily::IPv4), TIpAddress::FromIPv4(0x7F000001));
  EXPECT_EQ(SystemResolver()("::1", TAddressFamily::IPv6), ParseAddressLiteral("::1"));
}

TEST(WinsockErrorText, OtherErrorsCarryTheSystemsTextWithoutItsLineBreak) {
  // FormatMessage ends its texts with CR LF. Wine has texts for few Winsock numbers, so the
  // trimming is shown on a system error that it has a text for (ERROR_ACCESS_DENIED).
  const std::string text = SystemErrorText(5);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.back(), ' ');
}

TEST(WinsockErrorText, AnErrorWithoutATextGivesAnEmptySecondLine) {
  // Not a system error number; FormatMessage has no text for it.
  const int unknown = 0x7FFF'FFF0;
  EXPECT_STREQ(ESocketError(unknown, SocketErrorText(unknown)).what(),
               "Socket Error # 2147483632\r\n");
}

TEST(WindowsClocks, UtcNowReadsGetSystemTimeCutToWholeMilliseconds) {
  const auto millisecondsSince1970 = [](const SYSTEMTIME& time) {
    FILETIME fileTime;
    SystemTimeToFileTime(&time, &fileTime);
    return (FileTimeValue(fileTime) - FileTimeUnixEpoch) / 10'000;
  };
  SYSTEMTIME before;
  GetSystemTime(&before);
  const double now = (UTCNow() - UnixEpochDateTime) * 86'400'000.0;
  SYSTEMTIME after;
  GetSystemTime(&after);
  EXPECT_NEAR(now, std::round(now), 0.01);
  EXPECT_GE(std::llround(now), millisecondsSince1970(before));
  EXPECT_LE(std::llround(now), millisecondsSince1970(after));
}

TEST(WindowsClocks, UtcClockIsTheFileTimeClockAsAReading) {
  const std::int64_t before = FileTimeNow();
  const TClockReading reading = ReadUtcClock();
  const std::int64_t after = FileTimeNow();
  EXPECT_EQ(reading.Nanoseconds % 100, 0);
  const std::int64_t asFileTime = FileTimeUnixEpoch + reading.TotalNanoseconds() / 100;
  EXPECT_GE(asFileTime, before);
  EXPECT_LE(asFileTime, after);
}

TEST(AnsiCodePage, BytesBelow0x80AreAscii) {
  for (int byte = 1; byte < 0x80; ++byte) {
    std::string text;
    AppendAnsiCodePageAsUtf8(static_cast<std::uint8_t>(byte), text);
    EXPECT_EQ(text, std::string(1, static_cast<char>(byte))) << byte;
  }
}

TEST(AnsiCodePage, CodePage1252DecodesAsOurWindows1252Table) {
  // The test run sets a locale in which Wine's ANSI code page is 1252.
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page is " << GetACP();
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    std::string system;
    std::string table;
    AppendAnsiCodePageAsUtf8(static_cast<std::uint8_t>(byte), system);
    AppendWindows1252AsUtf8(static_cast<std::uint8_t>(byte), table);
    EXPECT_EQ(system, table) << "byte " << byte;
  }
}
