// The certificate's days left, as thresholds will compare them.
#include <gtest/gtest.h>

#include <chrono>

#include "certificate_info.h"

using namespace nts;

namespace {

using namespace std::chrono;

TEST(CertificateDaysLeft, WholeDaysRoundedDownAndNegativeOnceExpired) {
  const sys_seconds notAfter = sys_days(2030y / 1 / 31) + hours(12);
  struct TCase {
    system_clock::duration BeforeNotAfter;
    int DaysLeft;
  };
  const TCase cases[] = {
      {days(28), 28},
      {days(28) - seconds(1), 27},
      {days(7) + nanoseconds(1), 7},
      {days(3) - minutes(1), 2},
      {hours(23), 0},
      {nanoseconds(1), 0},
      {seconds(0), 0},
      {-nanoseconds(1), -1},
      {-days(1), -1},
      {-days(1) - seconds(1), -2},
  };
  for (const TCase& row : cases) {
    EXPECT_EQ(CertificateDaysLeft(notAfter, notAfter - row.BeforeNotAfter), row.DaysLeft)
        << duration_cast<seconds>(row.BeforeNotAfter).count() << " s before";
  }
}

}  // namespace
