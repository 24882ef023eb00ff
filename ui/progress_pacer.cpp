#include "progress_pacer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

TProgressPacer::TProgressPacer(int steps, int pixels, TClock::duration interval, TNow now)
    : Steps(std::max(1, steps)),
      Pixels(std::max(0, pixels)),
      Interval(interval),
      Now(std::move(now)),
      DrawnAt(Now()) {}

bool TProgressPacer::StepDone(int done) {
  if (done >= Steps) {
    const bool drawn = DrawnFull;
    DrawnFull = true;
    return !drawn;
  }
  const int pixels =
      static_cast<int>(static_cast<std::int64_t>(std::max(0, done)) * Pixels / Steps);
  if (pixels == DrawnPixels) return false;
  // The clock is read only once a pixel has changed: most steps cost one division.
  const TClock::time_point now = Now();
  if (now - DrawnAt < Interval) return false;
  DrawnPixels = pixels;
  DrawnAt = now;
  return true;
}
