// A whole timestamp-test run as a person starts it: the real window, shown (offscreen), its Go
// button pressed, against the two bench responders. Prints the time of the 2499 calls after
// the warm-up call in milliseconds, as bench_run does for the core's run without a window.
// The window stores its host fields on exit: bench/run points XDG_CONFIG_HOME elsewhere.
// On standard error: the progress bar's paints during the run and the process's CPU time of
// those calls, which a busy machine inflates less than their wall time.
#include <QApplication>
#include <QEvent>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "form_ntptime.h"

int main(int argc, char** argv) {
  const TResponderPorts ports = ResponderPortArguments(argc, argv);
  const TFormNTPtime::TOptions options = TFormNTPtime::DefaultOptions();
  QApplication application(argc, argv);
  TFormNTPtime form(options);
  // A failed run ends the program instead of waiting on a message box that nobody closes.
  form.ShowErrorBox = [](const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::exit(1);
  };
  form.show();
  while (form.windowHandle() == nullptr || !form.windowHandle()->isExposed()) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QApplication::processEvents();
  form.EditReference->setText("127.0.0.1");
  form.EditServerName->setText("127.0.0.1");
  form.Test().SetPorts(ports.Reference, ports.Test);

  struct TPaintCount : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      Paints += event->type() == QEvent::Paint;
      return false;
    }
  } bar;
  form.ProgressRun->installEventFilter(&bar);

  std::int64_t begin = 0;
  std::int64_t end = 0;
  std::int64_t cpuBegin = 0;
  std::int64_t cpuEnd = 0;
  int paintsBegin = 0;
  const auto showProgress = form.Test().OnProgress;
  form.Test().OnProgress = [&](int callsDone) {
    showProgress(callsDone);
    if (callsDone == 1) {
      begin = MonotonicNanoseconds();
      cpuBegin = ReadNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
      paintsBegin = bar.Paints;
    }
    if (callsDone == SampleCount) {
      end = MonotonicNanoseconds();
      cpuEnd = ReadNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    }
  };
  form.ButtonGo->click();
  PrintMilliseconds(end - begin);
  std::fprintf(stderr, "paints %d, CPU %.3f ms\n", bar.Paints - paintsBegin,
               static_cast<double>(cpuEnd - cpuBegin) / 1e6);
  return 0;
}
