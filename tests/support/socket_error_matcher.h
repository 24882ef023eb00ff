#pragma once
// EXPECT_THAT(call, ThrowsSocketError(10040, "Socket Error # 10040\r\nMessage too long.")):
// the call throws ESocketError with that number and exactly that message.
#include <gmock/gmock.h>

#include <string>

#include "udp_client.h"

inline auto ThrowsSocketError(int code, const std::string& message) {
  return testing::Throws<ESocketError>(
      testing::AllOf(testing::Property("ErrorCode", &ESocketError::ErrorCode, code),
                     testing::Property("what", &ESocketError::what, testing::StrEq(message))));
}
