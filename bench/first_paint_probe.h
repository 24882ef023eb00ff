#pragma once
// With NTPPROBE_EXIT_AFTER_FIRST_PAINT set, prints "first paint <CLOCK_MONOTONIC ns>" once
// the application has painted for the first time (after the whole paint pass that follows
// the first paint event), then quits the event loop. bench_start reads the line.
#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>

class TFirstPaintProbe : public QObject {
 public:
  TFirstPaintProbe() {
    if (qEnvironmentVariableIsSet("NTPPROBE_EXIT_AFTER_FIRST_PAINT")) {
      QCoreApplication::instance()->installEventFilter(this);
    }
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      QCoreApplication::instance()->removeEventFilter(this);
      QTimer::singleShot(0, [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::printf("first paint %lld\n",
                    static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::exit(0);
      });
    }
    return false;
  }
};
