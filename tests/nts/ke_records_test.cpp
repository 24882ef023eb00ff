// NTS-KE records: the request's exact bytes, where a response ends, and what a response must
// hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ke_records.h"
#include "nts_error.h"
#include "nts_ke_responder.h"

using namespace nts;

namespace {

TEST(KeRecords, RequestIsNtpV4AesSivCmac256AndEndOfMessageAllCritical) {
  const auto request = KeRequest();
  EXPECT_EQ(std::vector(request.begin(), request.end()),
            (std::vector<std::uint8_t>{0x80, 0x01, 0x00, 0x02, 0x00, 0x00,  //
                                       0x80, 0x04, 0x00, 0x02, 0x00, 0x0F,  //
                                       0x80, 0x00, 0x00, 0x00}));
  EXPECT_EQ(KeMessageSize(request), request.size());
}

TEST(KeRecords, MessageEndsWithItsEndOfMessageRecordWhenThatHasArrivedWhole) {
  const std::vector<std::uint8_t> message = KeResponse(GoodKeRecords(2));  // 12 + 2 * 104 + 4
  ASSERT_EQ(message.size(), 224u);
  for (std::size_t cut = 0; cut < message.size(); ++cut) {
    EXPECT_EQ(KeMessageSize(std::span(message).first(cut)), 0u) << cut;
  }
  EXPECT_EQ(KeMessageSize(message), message.size());
  std::vector<std::uint8_t> more = message;
  more.insert(more.end(), {0x80, 0x01, 0x00, 0x02});
  EXPECT_EQ(KeMessageSize(more), message.size());
}

TEST(KeRecords, ResponseGivesCookiesAndTheNtpServerAndPortWhenNamed) {
  auto records = GoodKeRecords(9);  // one more than a pool holds
  records.insert(records.begin() + 2,
                 {{false, RecordNtpServer, {'n', 't', 'p', '.', 'e', 'x'}},
                  {true, RecordNtpPort, {0x04, 0xD2}},
                  {false, 0x4321, {1, 2, 3}},  // unknown, not critical: ignored
                  {false, RecordNewCookie, std::vector<std::uint8_t>(102, 1)}});  // unusable size
  const TKeResponse response = ReadKeResponse(KeResponse(records));
  EXPECT_EQ(response.Aead, 15);
  ASSERT_EQ(response.Cookies.size(), CookiePoolTarget);
  for (std::size_t i = 0; i < CookiePoolTarget; ++i) {
    EXPECT_EQ(response.Cookies[i].Size, 100u);
    EXPECT_EQ(response.Cookies[i].Bytes[0], 0xC0 + i);
  }
  EXPECT_EQ(response.NtpServer, "ntp.ex");
  EXPECT_EQ(response.NtpPort, 1234);

  const TKeResponse plain = ReadKeResponse(KeResponse(GoodKeRecords(1)));
  EXPECT_EQ(plain.Cookies.size(), 1u);
  EXPECT_FALSE(plain.NtpServer);
  EXPECT_FALSE(plain.NtpPort);
}

struct TBadResponse {
  const char* Name;
  std::vector<TKeRecordPlan> Records;
  const char* Cause;
};

std::vector<TKeRecordPlan> Without(std::uint16_t type) {
  auto records = GoodKeRecords();
  std::erase_if(records, [&](const TKeRecordPlan& record) { return record.Type == type; });
  return records;
}

std::vector<TKeRecordPlan> With(TKeRecordPlan extra) {
  auto records = GoodKeRecords(1);
  records.insert(records.begin(), extra);
  return records;
}

std::vector<TKeRecordPlan> With2(TKeRecordPlan first, TKeRecordPlan second) {
  auto records = With(second);
  records.insert(records.begin(), first);
  return records;
}

// The good records with the one of type replaced: first, or where it stood.
std::vector<TKeRecordPlan> Replacing(std::uint16_t type, TKeRecordPlan record, bool first = true) {
  if (!first) {
    auto records = GoodKeRecords();
    std::replace_if(
        records.begin(), records.end(),
        [&](const TKeRecordPlan& plan) { return plan.Type == type; }, record);
    return records;
  }
  auto records = Without(type);
  records.insert(records.begin(), record);
  return records;
}

// The case's name in test output, not its bytes.
void PrintTo(const TBadResponse& row, std::ostream* out) {
  *out << row.Name;
}

class BadKeResponse : public testing::TestWithParam<TBadResponse> {};

TEST_P(BadKeResponse, FailsWithItsCause) {
  const TBadResponse& row = GetParam();
  try {
    ReadKeResponse(KeResponse(row.Records));
    FAIL() << "no failure";
  } catch (const ENtsKeFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), row.Cause);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadKeResponse,
    testing::Values(
        TBadResponse{"ErrorBadRequest",
                     {{true, RecordError, {0, 1}}, {true, RecordEndOfMessage, {}}},
                     "the server sent error 1 (bad request)"},
        TBadResponse{"ErrorUnknownCode", With({true, RecordError, {0x01, 0x00}}),
                     "the server sent error 256"},
        TBadResponse{"ErrorOfOddSize", With({true, RecordError, {1}}),
                     "the server's Error record holds 1 bytes, not 2"},
        TBadResponse{"Warning", With({true, RecordWarning, {0, 7}}), "the server sent warning 7"},
        TBadResponse{"UnknownCriticalRecord", With({true, 0x1234, {}}),
                     "the server sent a critical record of unknown type 4660"},
        TBadResponse{"NoNextProtocol", Without(RecordNextProtocol),
                     "the server's response has no Next Protocol record"},
        TBadResponse{"EmptyNextProtocol",
                     Replacing(RecordNextProtocol, {true, RecordNextProtocol, {}}),
                     "the server supports no protocol offered (NTPv4)"},
        TBadResponse{"OtherNextProtocol",
                     Replacing(RecordNextProtocol, {true, RecordNextProtocol, {0x80, 0x01}}),
                     "the server chose next protocol 32769, not NTPv4 (0)"},
        TBadResponse{"TwoNextProtocols", With({true, RecordNextProtocol, {0, 0}}),
                     "the server sent two Next Protocol records"},
        TBadResponse{"NoAead", Without(RecordAeadAlgorithm),
                     "the server's response has no AEAD Algorithm record"},
        TBadResponse{"OtherAead",
                     Replacing(RecordAeadAlgorithm, {false, RecordAeadAlgorithm, {0, 30}}),
                     "the server chose AEAD algorithm 30, not AEAD_AES_SIV_CMAC_256 (15)"},
        TBadResponse{"NoCookies", Without(RecordNewCookie), "the server sent no cookies"},
        TBadResponse{
            "NoUsableCookie",
            Replacing(RecordNewCookie, {false, RecordNewCookie, std::vector<std::uint8_t>(300)}),
            "the server sent no cookie of a size this client can send (1 offered)"},
        TBadResponse{"ServerWithABlank", With({true, RecordNtpServer, {'a', ' ', 'b'}}),
                     "the server's NTPv4 Server record is not a host name or address"},
        TBadResponse{"ServerWithAControlCharacter", With({true, RecordNtpServer, {'a', 0x1B, 'b'}}),
                     "the server's NTPv4 Server record is not a host name or address"},
        TBadResponse{"PortZero", With({true, RecordNtpPort, {0, 0}}),
                     "the server's NTPv4 Port record says port 0"},
        TBadResponse{"NoEndOfMessage", Without(RecordEndOfMessage),
                     "the server's response ends without End of Message"},
        TBadResponse{"TwoServers",
                     With2({true, RecordNtpServer, {'a'}}, {true, RecordNtpServer, {'b'}}),
                     "the server sent two NTPv4 Server records"},
        TBadResponse{"TwoPorts",
                     With2({true, RecordNtpPort, {0, 123}}, {true, RecordNtpPort, {0, 124}}),
                     "the server sent two NTPv4 Port records"},
        TBadResponse{"EndOfMessageNotCritical",
                     Replacing(RecordEndOfMessage, {false, RecordEndOfMessage, {}}, false),
                     "the server's End of Message record is not critical"},
        TBadResponse{"EndOfMessageNotEmpty",
                     Replacing(RecordEndOfMessage, {true, RecordEndOfMessage, {0, 0}}, false),
                     "the server's End of Message record is not empty (2 bytes)"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(KeRecords, RecordLongerThanTheMessageIsNoEnd) {
  std::vector<std::uint8_t> message = KeResponse(GoodKeRecords(1));
  message[14] = 0xFF;  // the cookie record (at 12) says its body is longer than what is left
  EXPECT_EQ(KeMessageSize(message), 0u);
  EXPECT_THROW(ReadKeResponse(message), ENtsKeFailure);
}

}  // namespace
