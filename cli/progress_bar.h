#pragma once
// A one-line progress bar for the 2500 calls of a run, redrawn in place with a carriage
// return. It is only ever drawn on a terminal: a pipe or file gets no bar at all.
#include <ostream>

// Whether a bar belongs on stderr: it is a terminal and the user did not ask for quiet.
bool ShouldShowProgress(bool quiet);

class TProgressBar {
 public:
  TProgressBar(std::ostream& out, int total);
  // Redraws the bar when the shown percentage changes.
  void Update(int done);
  // Clears the bar's line.
  void Finish();

 private:
  std::ostream& Out;
  int Total;
  int ShownPercent = -1;
};
