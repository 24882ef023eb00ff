// A Qt generic plugin that bench_start loads into a program under test
// (QT_QPA_GENERIC_PLUGINS=benchfirstpaint): once the application has painted for the first
// time, after the whole paint pass that began with the first paint event, it prints
// "first paint <CLOCK_MONOTONIC ns>" and quits the event loop. The program itself needs no
// hook of its own.
#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QTimer>
#include <cstdio>

namespace {

class TFirstPaintProbe : public QObject {
 public:
  TFirstPaintProbe() { QCoreApplication::instance()->installEventFilter(this); }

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

}  // namespace

class TFirstPaintPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "first_paint_probe.json")

 public:
  QObject* create(const QString&, const QString&) override { return new TFirstPaintProbe; }
};

#include "first_paint_probe.moc"
