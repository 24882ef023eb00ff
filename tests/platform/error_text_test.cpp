// How errors read: the error box's text (line breaks and the full-stop rule) and the one line
// that names the failing server.
#include <gtest/gtest.h>

#include "error_text.h"
#include "udp_client.h"

namespace {

TEST(ErrorText, ErrorBoxTextFollowsTheFullStopRule) {
  const struct {
    std::string In, Out;
  } cases[] = {
      {"Socket Error # 11001\r\nHost not found.", "Socket Error # 11001\nHost not found."},
      {"Socket Error # 13\r\nPermission denied", "Socket Error # 13\nPermission denied."},
      {"Socket Error # 4711\r\n", "Socket Error # 4711\n"},
      {"one\rtwo\r\nthree", "one\ntwo\nthree."},
      {"Host not found.", "Host not found."},
      {"failed", "failed."},
      {"code 7", "code 7."},
      {"(see above)", "(see above)"},
      {"a-", "a-"},
      {"Done!", "Done!"},
      {"na\xC3\xAFve \xC3\xA9", "na\xC3\xAFve \xC3\xA9."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.In), c.Out) << c.In;
  EXPECT_EQ(WithLineBreaks("a\r\nb\rc\nd\r"), "a\nb\nc\nd\n");
}

TEST(ErrorText, SocketErrorCarriesItsPartsAndOneLineNamesTheServer) {
  ESocketError reset(SocketErrorConnectionReset, "Connection reset by peer.");
  EXPECT_STREQ(reset.what(), "Socket Error # 10054\r\nConnection reset by peer.");
  EXPECT_EQ(reset.ErrorCode(), 10054);
  EXPECT_EQ(reset.Text(), "Connection reset by peer.");
  EXPECT_EQ(ErrorLine(reset), "Socket Error # 10054 Connection reset by peer.");

  reset.NameServer("test server", "127.0.0.9");
  EXPECT_EQ(reset.Server(), "test server");
  EXPECT_EQ(reset.Host(), "127.0.0.9");
  EXPECT_EQ(ErrorLine(reset),
            "test server 127.0.0.9: Socket Error # 10054 Connection reset by peer.");
  // Naming the server leaves the message, and so the error box, as it was.
  EXPECT_EQ(ErrorBoxText(reset.what()), "Socket Error # 10054\nConnection reset by peer.");

  ESocketError untold(4711, "");
  untold.NameServer("reference server", "ntp.example");
  EXPECT_EQ(ErrorLine(untold), "reference server ntp.example: Socket Error # 4711");
  ESocketError denied(13, "Permission denied");
  EXPECT_EQ(ErrorLine(denied), "Socket Error # 13 Permission denied.");
}

TEST(ErrorText, TheHostInTheLineIsPrintedAsPlainText) {
  // A host as the user or a script gave it: escape sequences, a line break, invalid UTF-8.
  ESocketError notFound(SocketErrorHostNotFound, "Host not found.");
  notFound.NameServer("server", "\x1B[31mX\nY\xFF");
  EXPECT_EQ(ErrorLine(notFound),
            "server \xEF\xBF\xBD[31mX\xEF\xBF\xBDY\xEF\xBF\xBD: Socket Error # 11001 Host not "
            "found.");
}

}  // namespace
