#pragma once
// The main window: the two host fields, the buttons of the two tests, Help and Close, the
// diagnostics memo, the version labels and the four result charts, with the layout rule of
// the charts. The handlers are thin: they call the core (TTimestampTest, ClockSequenceTest)
// and show any exception that leaves them in one error box.
#include <QChartView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "progress_pacer.h"
#include "registry_accessor.h"
#include "registry_variables.h"
#include "result_charts.h"
#include "system_text_locale.h"
#include "timestamp_run.h"
#include "udp_client.h"
#include "wyr_edit.h"

// The help text, lines separated by a carriage return alone.
extern const char* const HelpText;

class TFormNTPtime : public QWidget {
  Q_OBJECT

 public:
  struct TOptions {
    std::string FileVersion;             // shown in the caption after " - V"
    TRegistryLocation RegistryLocation;  // where the host fields are stored
    TRegistryAccessorFactory RegistryAccessors;
    THostResolver Resolver;
    TProgressPacer::TNow ProgressClock = TProgressPacer::TClock::now;  // paces the progress bar
  };
  // This program's: its version, its settings location and store, the system's resolver.
  static TOptions DefaultOptions();

  explicit TFormNTPtime(const TOptions& options = DefaultOptions());
  ~TFormNTPtime() override;

  // Components, named as their objectName.
  QPushButton* ButtonClose;
  QPlainTextEdit* MemoDiags;
  QPushButton* ButtonGo;
  QChartView* Chart1;
  QChartView* Chart2;
  QLabel* LabelServer;
  TwyrEdit* EditServerName;
  QChartView* Chart3;
  QChartView* Chart4;
  TwyrEdit* EditReference;
  QLabel* LabelReference;
  QPushButton* ButtonClockSeq;
  QLabel* LabelResults;
  QPushButton* ButtonHelp;
  QLabel* LabelRefVersion;
  QLabel* LabelTestVersion;
  QProgressBar* ProgressRun;

  // Shows the progress bar empty, as the Go button does before its run; the run's steps then
  // advance it, drawn when a pixel of its fill changes and at most once per screen refresh.
  void StartProgress();

  // The timestamp test with its sample store and its two UDP clients.
  TTimestampTest& Test() { return *TimestampTest; }
  TResultCharts& Charts() { return *ResultCharts; }

  void ButtonClockSeqClick();
  void ButtonCloseClick();
  void ButtonGoClick();
  void ButtonHelpClick();
  void FormCreate();
  void FormResize();

  // The caption of every message box; set by FormCreate.
  QString ApplicationTitle;

  // Shows the error box for a message (full stop already applied, line feeds as breaks).
  // Tests replace it to read the message without a modal box.
  std::function<void(const QString& message)> ShowErrorBox;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TMemoDiagnostics;
  class TLabelVersion;

  // Runs a handler; an exception that leaves it goes to the error box.
  void RunHandler(const std::function<void()>& handler);

  std::string FileVersion;
  TextLocale Locale;
  std::unique_ptr<TMemoDiagnostics> Diagnostics;
  std::unique_ptr<TLabelVersion> RefVersion;
  std::unique_ptr<TLabelVersion> TestVersion;
  std::unique_ptr<TResultCharts> ResultCharts;
  std::unique_ptr<TTimestampTest> TimestampTest;
  TProgressPacer::TNow ProgressClock;
  std::optional<TProgressPacer> ProgressPacer;  // from StartProgress to the run's end
  int ProgressPaintCount = 0;                   // the bar's paints, told by eventFilter
};
