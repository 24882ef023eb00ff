// When the window's progress bar is drawn: a run of 2500 steps in a 200-pixel fill, its steps
// coming at a given pace on a clock that the test moves.
#include "progress_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int Steps = 2500;
constexpr int Pixels = 200;
constexpr auto Refresh = 16'667us;

struct TDrawn {
  int Step;
  TProgressPacer::TClock::duration At;
};

// The steps at which a whole run is drawn, each step stepTime after the one before.
std::vector<TDrawn> DrawnSteps(TProgressPacer::TClock::duration stepTime) {
  TProgressPacer::TClock::time_point now{};
  TProgressPacer pacer(Steps, Pixels, Refresh, [&now] { return now; });
  std::vector<TDrawn> drawn;
  for (int done = 1; done <= Steps; ++done) {
    now += stepTime;
    if (pacer.StepDone(done)) drawn.push_back({done, now.time_since_epoch()});
  }
  return drawn;
}

int FillPixels(int done) {
  return done * Pixels / Steps;
}

}  // namespace

TEST(ProgressPacer, DrawsOnlyANewPixelAtMostOncePerRefreshAndAlwaysTheEnd) {
  const struct {
    const char* Name;
    TProgressPacer::TClock::duration StepTime;
    int Draws;  // 0: as many as the refresh allows
  } cases[] = {
      {"all steps at once: only the full bar", 0us, 1},
      {"a slow run: every pixel", 20ms, Pixels},
      {"a loopback run of 0.25 s", 100us, 0},
      {"a run of 2.5 s: a pixel every 12.5 ms", 1ms, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TDrawn> drawn = DrawnSteps(c.StepTime);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().Step, Steps);
    if (c.Draws > 0) {
      EXPECT_EQ(static_cast<int>(drawn.size()), c.Draws);
    }
    // Before the end: each drawing a refresh after the last and a pixel further on, and no
    // later than the first step that changes a pixel once the refresh has passed.
    const auto pixelTime = c.StepTime * Steps / Pixels;
    int shownPixels = 0;
    TProgressPacer::TClock::duration shownAt{};
    for (std::size_t k = 0; k + 1 < drawn.size(); ++k) {
      EXPECT_GT(FillPixels(drawn[k].Step), shownPixels) << "step " << drawn[k].Step;
      EXPECT_GE(drawn[k].At - shownAt, Refresh) << "step " << drawn[k].Step;
      EXPECT_LE(drawn[k].At - shownAt, Refresh + pixelTime + c.StepTime)
          << "step " << drawn[k].Step;
      shownPixels = FillPixels(drawn[k].Step);
      shownAt = drawn[k].At;
    }
  }
}

TEST(ProgressPacer, TheFullBarIsDrawnOnceAndAZeroWidthBarOnlyThen) {
  TProgressPacer::TClock::time_point now{};
  TProgressPacer pacer(Steps, Pixels, Refresh, [&now] { return now; });
  EXPECT_TRUE(pacer.StepDone(Steps));
  EXPECT_FALSE(pacer.StepDone(Steps));

  TProgressPacer empty(Steps, 0, Refresh, [&now] { return now; });
  for (int done = 1; done < Steps; ++done) {
    now += 1s;
    ASSERT_FALSE(empty.StepDone(done)) << done;
  }
  EXPECT_TRUE(empty.StepDone(Steps));
}
