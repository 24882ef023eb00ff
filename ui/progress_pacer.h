#pragma once
// When the window's progress bar is drawn during a run that holds the event loop, where each
// drawing is a round trip to the display server: only when a step changes a pixel of the fill,
// at most once per screen refresh, and always at the last step, so that the bar ends full.
#include <chrono>
#include <functional>

class TProgressPacer {
 public:
  using TClock = std::chrono::steady_clock;
  using TNow = std::function<TClock::time_point()>;

  // A run of steps steps shown in a fill of pixels pixels, drawn empty now; interval is one
  // screen refresh; now reads the clock (tests give their own).
  TProgressPacer(int steps, int pixels, TClock::duration interval, TNow now = TClock::now);

  // Step done of the run is done: true when the bar is to be drawn now, which it then takes
  // as drawn.
  bool StepDone(int done);

 private:
  int Steps;
  int Pixels;
  TClock::duration Interval;
  TNow Now;
  int DrawnPixels = 0;
  bool DrawnFull = false;
  TClock::time_point DrawnAt;
};
