// Extension fields: how they are written and that reading never goes past the bytes given.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cookie_pool.h"
#include "extension_fields.h"

using namespace nts;

namespace {

TEST(ExtensionFields, WrittenWithTheirLengthAndPaddedToFourAndToSixteenBytes) {
  std::vector<std::uint8_t> datagram(64, 0xEE);
  const std::vector<std::uint8_t> body{1, 2, 3, 4, 5};
  std::size_t end = WriteField(datagram, 0, 0x0204, body);
  EXPECT_EQ(end, 16u);  // 4 + 5 padded to 12: below 16, so 16
  EXPECT_EQ(std::vector(datagram.begin(), datagram.begin() + 16),
            (std::vector<std::uint8_t>{0x02, 0x04, 0, 16, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0}));

  end = WriteBlankField(datagram, end, 0x0304, 21);  // 4 + 21 padded to 28
  EXPECT_EQ(end, 44u);
  EXPECT_EQ(datagram[18], 0);
  EXPECT_EQ(datagram[19], 28);
  EXPECT_EQ(std::count(datagram.begin() + 20, datagram.begin() + 44, 0), 24);
  EXPECT_EQ(datagram[44], 0xEE);  // nothing written past the field

  EXPECT_THROW(WriteBlankField(datagram, end, 0x0104, 17), std::length_error);  // 24 > 20 left
  EXPECT_THROW(WriteBlankField(datagram, 65, 0x0104, 12), std::length_error);
}

std::vector<std::uint8_t> Field(std::uint16_t type, std::uint16_t length, std::size_t bytes) {
  std::vector<std::uint8_t> field(bytes, 0xAB);
  field[0] = static_cast<std::uint8_t>(type >> 8);
  field[1] = static_cast<std::uint8_t>(type);
  field[2] = static_cast<std::uint8_t>(length >> 8);
  field[3] = static_cast<std::uint8_t>(length);
  return field;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

struct TReadCase {
  const char* Name;
  std::vector<std::uint8_t> Bytes;
  std::vector<std::uint16_t> Types;  // of the fields read before the end or the fault
  bool Malformed;
};

// The case's name in test output, not its bytes.
void PrintTo(const TReadCase& row, std::ostream* out) {
  *out << row.Name;
}

class FieldReading : public testing::TestWithParam<TReadCase> {};

TEST_P(FieldReading, ReadsWellFormedFieldsAndStopsAtTheFirstFault) {
  const TReadCase& row = GetParam();
  // Each case's bytes fill a buffer of their own size: a read past the end is a fault that the
  // sanitizer build reports.
  const std::vector<std::uint8_t>& bytes = row.Bytes;
  TFieldReader reader(bytes, 0, MinPacketFieldSize);
  std::vector<std::uint16_t> types;
  TExtensionField field;
  while (reader.Next(field)) {
    types.push_back(field.Type);
    ASSERT_LE(field.Offset + field.Size, bytes.size());
    EXPECT_EQ(field.Body.data(), bytes.data() + field.Offset + FieldHeaderSize);
    EXPECT_EQ(field.Body.size(), field.Size - FieldHeaderSize);
  }
  EXPECT_EQ(types, row.Types);
  EXPECT_EQ(reader.Malformed(), row.Malformed);
  EXPECT_FALSE(reader.Next(field));  // stays at the end, or at the fault
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldReading,
    testing::Values(TReadCase{"Nothing", {}, {}, false},
                    TReadCase{"TwoFields",
                              Join({Field(0x0104, 36, 36), Field(0x0404, 40, 40)}),
                              {0x0104, 0x0404},
                              false},
                    TReadCase{"LengthPastTheEnd",
                              Join({Field(0x0104, 16, 16), Field(0x0204, 104, 100)}),
                              {0x0104},
                              true},
                    TReadCase{"LengthZero", Field(0x0204, 0, 16), {}, true},
                    TReadCase{"LengthBelowSixteen", Field(0x0204, 12, 12), {}, true},
                    TReadCase{"LengthNotAMultipleOfFour", Field(0x0204, 18, 20), {}, true},
                    TReadCase{
                        "TrailingBytes", Join({Field(0x0104, 16, 16), {1, 2, 3}}), {0x0104}, true},
                    TReadCase{"HeaderCutShort", {0x01, 0x04, 0x00}, {}, true},
                    TReadCase{"LengthOfAllOnes", Field(0x0204, 0xFFFC, 16), {}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ExtensionFields, ReadingFromAnOffsetPastTheEndIsMalformed) {
  const std::vector<std::uint8_t> bytes(48);
  TFieldReader reader(bytes, 52, MinPacketFieldSize);
  TExtensionField field;
  EXPECT_FALSE(reader.Next(field));
  EXPECT_TRUE(reader.Malformed());
}

TEST(CookiePool, OldestFirstAtMostEightAndOnlySizesThatCanTravel) {
  TCookiePool pool;
  for (std::uint8_t i = 0; i < CookiePoolTarget; ++i) {
    EXPECT_TRUE(pool.Add(std::vector<std::uint8_t>(100, i)));
  }
  EXPECT_FALSE(pool.Add(std::vector<std::uint8_t>(100, 0xFF)));  // full
  EXPECT_EQ(pool.Size(), CookiePoolTarget);
  EXPECT_EQ(pool.Take().View()[0], 0);
  EXPECT_EQ(pool.Take().View()[0], 1);
  EXPECT_TRUE(pool.Add(std::vector<std::uint8_t>(12, 0x77)));
  for (std::size_t size : {0, 8, 13, 102, 260}) {
    EXPECT_FALSE(pool.Add(std::vector<std::uint8_t>(size, 0x55))) << size;
  }
  EXPECT_TRUE(pool.Add(std::vector<std::uint8_t>(MaxCookieSize, 0x66)));
  EXPECT_EQ(pool.Size(), CookiePoolTarget);
  for (std::uint8_t i = 2; i < CookiePoolTarget; ++i) EXPECT_EQ(pool.Take().View()[0], i);
  const TCookie small = pool.Take();
  EXPECT_EQ(small.Size, 12u);
  EXPECT_EQ(pool.Take().Size, MaxCookieSize);
  EXPECT_TRUE(pool.Empty());
}

}  // namespace
