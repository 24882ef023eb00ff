#include "progress_bar.h"

#include <cstdio>
#include <string>

#include "terminal.h"

namespace {
constexpr int BarWidth = 40;
}

bool ShouldShowProgress(bool quiet) {
  return !quiet && IsTerminal(stderr);
}

TProgressBar::TProgressBar(std::ostream& out, int total) : Out(out), Total(total) {}

void TProgressBar::Update(int done) {
  const int percent = Total > 0 ? done * 100 / Total : 100;
  if (percent == ShownPercent) return;
  ShownPercent = percent;
  const int filled = percent * BarWidth / 100;
  Out << "\r[" << std::string(filled, '#') << std::string(BarWidth - filled, '.') << "] " << done
      << "/" << Total << " calls" << std::flush;
}

void TProgressBar::Finish() {
  if (ShownPercent < 0) return;
  Out << "\r" << std::string(BarWidth + 24, ' ') << "\r" << std::flush;
}
