// NTS requests and replies against the server's half built in the test (nts_server_codec):
// what a request holds, that the pool stays full, and every reply that must not count.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "extension_fields.h"
#include "nts_printers.h"
#include "nts_server_codec.h"
#include "nts_session.h"

using namespace nts;

namespace {

std::vector<TCookie> KeCookies(std::size_t count = CookiePoolTarget) {
  std::vector<TCookie> cookies(count);
  for (std::size_t i = 0; i < count; ++i) {
    cookies[i].Size = 100;
    cookies[i].Bytes.fill(static_cast<std::uint8_t>(0xC0 + i));
  }
  return cookies;
}

// Different bytes on every call, the same in every run.
TRandomSource CountingRandom() {
  return [next = std::uint8_t{1}](std::span<std::uint8_t> bytes) mutable {
    for (auto& byte : bytes) byte = next++;
  };
}

TNTPPacket ClientHeader(std::uint8_t seconds = 1) {
  TNTPPacket header;
  header.LiVnMode = NTPClientRequestByte0;  // version 1, as plain requests go out
  header.TransmitTimestamp.Seconds = {0xE9, 0x00, 0x00, seconds};
  header.TransmitTimestamp.Fraction = {0x12, 0x34, 0x56, 0x78};
  return header;
}

std::vector<std::uint8_t> Seal(TNtsSession& session, const TNTPPacket& header = ClientHeader()) {
  TNtsDatagram datagram;
  const std::size_t size = session.SealRequest(header, datagram);
  return {datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(size)};
}

TEST(NtsSession, RequestHoldsAFreshIdOneCookieAndPlaceholdersForWhatThePoolLacks) {
  const TNtsKeys keys = PatternKeys();
  TNtsSession session(keys, KeCookies(), CountingRandom());
  std::vector<std::uint8_t> previousId;
  for (int sent = 0; sent < static_cast<int>(CookiePoolTarget); ++sent) {
    SCOPED_TRACE("request " + std::to_string(sent));
    const std::vector<std::uint8_t> request = Seal(session);
    // NTPv4, LI and mode kept; the rest of the header as given.
    EXPECT_EQ(request[0], 0x23);
    const TNTPPacket header = ClientHeader();
    EXPECT_EQ(std::memcmp(request.data() + 1, reinterpret_cast<const std::uint8_t*>(&header) + 1,
                          NTPPacketSize - 1),
              0);
    const TNtsRequestView view = ReadNtsRequest(request, keys);
    EXPECT_TRUE(view.Authentic);
    EXPECT_EQ(view.UniqueId.size(), UniqueIdentifierSize);
    EXPECT_NE(view.UniqueId, previousId);
    previousId = view.UniqueId;
    EXPECT_EQ(view.Cookie, std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(0xC0 + sent)));
    // No reply comes back: each request asks for one cookie more than the one before.
    EXPECT_EQ(view.Placeholders, sent);
    EXPECT_EQ(request.size(), 48 + 36 + 104 * (1 + sent) + 40u);
    EXPECT_EQ(session.Cookies().Size(), CookiePoolTarget - 1 - sent);
  }
  EXPECT_EQ(session.Counts().CookiesSpent, 8);
  EXPECT_THROW(Seal(session), std::logic_error);

  // Sealed with the client-to-server key, not the other one.
  TNtsSession other(keys, KeCookies(1));
  TNtsKeys swapped{keys.ServerToClient, keys.ClientToServer};
  EXPECT_FALSE(ReadNtsRequest(Seal(other), swapped).Authentic);
}

// A reply for each request but every third, which is lost: the placeholders of the next request
// bring the lost cookie back, and the pool is full after every reply.
TEST(NtsSession, RoundTripsKeepThePoolFullThroughLostReplies) {
  const TNtsKeys keys = PatternKeys();
  TNtsSession session(keys, KeCookies());
  int received = 0;
  for (int round = 1; round <= 61; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const TNTPPacket sent = ClientHeader(static_cast<std::uint8_t>(round));
    const std::vector<std::uint8_t> request = Seal(session, sent);
    ASSERT_FALSE(session.Cookies().Empty());
    if (round % 3 == 0) continue;
    const TNtsRequestView view = ReadNtsRequest(request, keys);
    const std::vector<std::uint8_t> reply =
        BuildNtsReply(request, keys, {.Cookies = 1 + view.Placeholders});
    TNTPPacket header;
    ASSERT_EQ(session.OpenReply(reply, header), TNtsReplyCheck::Authentic);
    EXPECT_EQ(std::memcmp(&header, reply.data(), NTPPacketSize), 0);
    EXPECT_EQ(header.OriginateTimestamp, sent.TransmitTimestamp);
    EXPECT_EQ(session.Cookies().Size(), CookiePoolTarget);
    received += 1 + view.Placeholders;
  }
  // Every cookie spent came back: the 20 of the lost replies in the next replies.
  EXPECT_EQ(session.Counts().CookiesSpent, 61);
  EXPECT_EQ(session.Counts().CookiesReceived, received);
  EXPECT_EQ(received, 61);
  EXPECT_EQ(session.Counts().RejectedReplies, 0);
}

// One session, one request and its genuine reply, for the cases below.
struct TExchange {
  TNtsKeys Keys = PatternKeys();
  TNtsSession Session{Keys, KeCookies()};
  std::vector<std::uint8_t> Request = Seal(Session);
  std::vector<std::uint8_t> Reply = BuildNtsReply(Request, Keys);

  // Where the reply's authenticator begins, and its body.
  std::size_t Authenticator() const {
    TFieldReader reader(Reply, NTPPacketSize, MinPacketFieldSize);
    TExtensionField field;
    while (reader.Next(field)) {
      if (field.Type == FieldNtsAuthenticator) return field.Offset;
    }
    return 0;
  }
};

TEST(NtsSession, NoChangedByteOfAReplyCountsAndTheGenuineOneStillDoes) {
  TExchange exchange;
  for (std::size_t i = 0; i < exchange.Reply.size(); ++i) {
    for (std::uint8_t flip : {0x01, 0x80}) {
      std::vector<std::uint8_t> changed = exchange.Reply;
      changed[i] ^= flip;
      TNTPPacket header{};
      EXPECT_NE(exchange.Session.OpenReply(changed, header), TNtsReplyCheck::Authentic)
          << "byte " << i;
    }
  }
  const int rejected = exchange.Session.Counts().RejectedReplies;
  EXPECT_EQ(rejected, 2 * static_cast<int>(exchange.Reply.size()));
  EXPECT_EQ(exchange.Session.Cookies().Size(), CookiePoolTarget - 1);

  TNTPPacket header;
  EXPECT_EQ(exchange.Session.OpenReply(exchange.Reply, header), TNtsReplyCheck::Authentic);
  EXPECT_EQ(exchange.Session.Cookies().Size(), CookiePoolTarget);
}

struct TReplyCase {
  const char* Name;
  std::function<std::vector<std::uint8_t>(TExchange&)> Reply;
  TNtsReplyCheck Check;
};

std::vector<std::uint8_t> Appended(std::vector<std::uint8_t> bytes,
                                   std::initializer_list<std::uint8_t> more) {
  bytes.insert(bytes.end(), more);
  return bytes;
}

// The case's name in test output, not its bytes.
void PrintTo(const TReplyCase& row, std::ostream* out) {
  *out << row.Name;
}

class NtsReply : public testing::TestWithParam<TReplyCase> {};

TEST_P(NtsReply, IsJudgedAndCountedAndLeavesThePoolAlone) {
  TExchange exchange;
  const std::vector<std::uint8_t> reply = GetParam().Reply(exchange);
  const std::size_t pool = exchange.Session.Cookies().Size();
  TNTPPacket header{};
  EXPECT_EQ(exchange.Session.OpenReply(reply, header), GetParam().Check);
  EXPECT_EQ(exchange.Session.Cookies().Size(), pool);
  const TNtsSessionCounts counts = exchange.Session.Counts();
  if (GetParam().Check == TNtsReplyCheck::NtsNak) {
    EXPECT_EQ(counts.NtsNaks, 1);
    EXPECT_EQ(header.Stratum, 0);  // the kiss-o'-death's header comes out
    EXPECT_EQ(std::memcmp(&header.ReferenceIdentifier, "NTSN", 4), 0);
  } else {
    EXPECT_EQ(counts.RejectedReplies, 1);
    EXPECT_EQ(header.Stratum, 0);  // untouched
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NtsReply,
    testing::Values(
        TReplyCase{"LateReplyToTheRequestBefore",
                   [](TExchange& exchange) {
                     Seal(exchange.Session);  // the genuine reply now answers the one before
                     return exchange.Reply;
                   },
                   TNtsReplyCheck::NotForThisRequest},
        TReplyCase{"SecondCopyOfAnAuthenticReply",
                   [](TExchange& exchange) {
                     TNTPPacket header;
                     exchange.Session.OpenReply(exchange.Reply, header);
                     return exchange.Reply;
                   },
                   TNtsReplyCheck::NotForThisRequest},
        TReplyCase{"NoExtensionFields",
                   [](TExchange& exchange) {
                     return std::vector(exchange.Reply.begin(), exchange.Reply.begin() + 48);
                   },
                   TNtsReplyCheck::NotForThisRequest},
        TReplyCase{
            "SealedWithTheClientsKey",
            [](TExchange& exchange) {
              const TNtsKeys swapped{exchange.Keys.ServerToClient, exchange.Keys.ClientToServer};
              return BuildNtsReply(exchange.Request, swapped);
            },
            TNtsReplyCheck::Unauthentic},
        TReplyCase{"NoAuthenticator",
                   [](TExchange& exchange) {
                     return BuildNtsReply(exchange.Request, exchange.Keys,
                                          {.Authenticator = false});
                   },
                   TNtsReplyCheck::Unauthentic},
        TReplyCase{"NtsNak", [](TExchange& exchange) { return BuildNtsNak(exchange.Request); },
                   TNtsReplyCheck::NtsNak},
        TReplyCase{"NtsNakForAnotherRequest",
                   [](TExchange& exchange) {
                     std::vector<std::uint8_t> nak = BuildNtsNak(exchange.Request);
                     nak[48 + 4] ^= 1;  // the Unique Identifier's first byte
                     return nak;
                   },
                   TNtsReplyCheck::NotForThisRequest},
        TReplyCase{"ShorterThanAHeader",
                   [](TExchange& exchange) {
                     return std::vector(exchange.Reply.begin(), exchange.Reply.begin() + 47);
                   },
                   TNtsReplyCheck::Malformed},
        TReplyCase{"CutInsideTheAuthenticator",
                   [](TExchange& exchange) {
                     return std::vector(exchange.Reply.begin(), exchange.Reply.end() - 4);
                   },
                   TNtsReplyCheck::Malformed},
        TReplyCase{"FieldAfterTheAuthenticator",
                   [](TExchange& exchange) {
                     return Appended(exchange.Reply,
                                     {0x40, 0x00, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
                   },
                   TNtsReplyCheck::Malformed},
        TReplyCase{"NonceLongerThanItsField",
                   [](TExchange& exchange) {
                     std::vector<std::uint8_t> reply = exchange.Reply;
                     reply[exchange.Authenticator() + 4] = 0x10;  // nonce length 4096 + 16
                     return reply;
                   },
                   TNtsReplyCheck::Malformed},
        TReplyCase{"CiphertextShorterThanTheTag",
                   [](TExchange& exchange) {
                     std::vector<std::uint8_t> reply = exchange.Reply;
                     reply[exchange.Authenticator() + 6] = 0;
                     reply[exchange.Authenticator() + 7] = 8;
                     return reply;
                   },
                   TNtsReplyCheck::Malformed},
        TReplyCase{"EncryptedFieldsThatDoNotAddUp",
                   [](TExchange& exchange) {
                     return BuildNtsReply(exchange.Request, exchange.Keys,
                                          {.Plaintext = std::vector<std::uint8_t>{
                                               0x02, 0x04, 0x00, 0x68, 1, 2, 3, 4}});
                   },
                   TNtsReplyCheck::Malformed}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
