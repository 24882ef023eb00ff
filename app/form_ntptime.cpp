#include "form_ntptime.h"

#include <QApplication>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>
#include <chrono>
#include <exception>

#include "clock_sequence.h"
#include "clocks.h"
#include "error_text.h"
#include "file_version.h"
#include "printable_text.h"
#include "progress_pacer.h"
#include "system_registry.h"

const char* const HelpText =
    "This program has two functions, to compare\r"
    "the RX and TX times in NTP packets returned\r"
    "from an NTP server, and to check whether \r"
    "sucessive calls to GetSystemTimeAsFileTime\r"
    "ever return backwards-going values.\r"
    "\r"
    "The Reference Server (top entry) is used to\r"
    "plot the TX and RX times in the returned NTP\r"
    "packets against a local reference, so that\r"
    "one can judge whether the jitter is either\r"
    "in the TX or RX stimestamps.\r"
    "2500 calls are made to the remote NTP server.\r"
    "Press the Go button to run this test.\r"
    "\r"
    "The clock sequence test runs 100000000 calls\r"
    "and reports any negative time jumps.  Press\r"
    "the Clock Sequence button to run.";

namespace {

// Server text is shown as plain text: a tooltip that could be read as rich text is escaped.
QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}

// The part of a progress bar that a step from one value to another changes: from one end of
// the filled part to the other, widened on each side by a chunk of the style (chunked bars draw
// whole chunks) and a few pixels for the frame and the rounded end of the fill.
QRect ProgressStepArea(const QProgressBar* bar, int from, int to) {
  constexpr int EndPixels = 8;
  const int margin =
      bar->style()->pixelMetric(QStyle::PM_ProgressBarChunkWidth, nullptr, bar) + EndPixels;
  const int range = std::max(1, bar->maximum() - bar->minimum());
  const auto at = [bar, range](int value) {
    return (value - bar->minimum()) * bar->width() / range;
  };
  const QRect area(QPoint(at(from) - margin, 0), QPoint(at(to) + margin, bar->height() - 1));
  const bool fromTheRight =
      (bar->layoutDirection() == Qt::RightToLeft) != bar->invertedAppearance();
  if (!fromTheRight) return area;
  return QRect(QPoint(bar->width() - 1 - area.right(), 0), area.size());
}

// The length in pixels of the bar's fill when full, as the style draws it.
int ProgressFillPixels(const QProgressBar* bar) {
  QStyleOptionProgressBar option;
  option.initFrom(bar);
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.state |= QStyle::State_Horizontal;
  return bar->style()->subElementRect(QStyle::SE_ProgressBarContents, &option, bar).width();
}

// One refresh of the screen that shows widget (60 Hz where the screen does not say).
std::chrono::steady_clock::duration RefreshInterval(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  const double hertz = screen != nullptr && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1 / hertz));
}

// A label grows to show its whole text in the window's font, never below its design size.
void FitLabel(QLabel* label, QSize designSize) {
  label->resize(label->sizeHint().expandedTo(designSize));
}

constexpr int ClientWidth = 986;
constexpr int ClientHeight = 541;
constexpr int ChartGap = 8;
constexpr int RightMargin = 16;
const QSize VersionLabelSize(65, 13);

}  // namespace

class TFormNTPtime::TMemoDiagnostics : public IDiagnosticsList {
 public:
  explicit TMemoDiagnostics(QPlainTextEdit* memo) : Memo(memo) {}
  void Clear() override { Memo->clear(); }
  void Append(const std::string& line) override {
    Memo->appendPlainText(QString::fromStdString(line));
  }
  void RepaintNow() override { Memo->viewport()->repaint(); }

 private:
  QPlainTextEdit* Memo;
};

class TFormNTPtime::TLabelVersion : public IVersionLabel {
 public:
  explicit TLabelVersion(QLabel* label) : Label(label) {}
  void SetVersion(const std::string& text) override {
    // One line in the label; the whole text in the tooltip.
    Label->setText(QString::fromStdString(PrintableText(text)));
    Label->setToolTip(PlainToolTip(QString::fromStdString(text)));
    FitLabel(Label, VersionLabelSize);
  }
  void RepaintNow() override { Label->repaint(); }

 private:
  QLabel* Label;
};

TFormNTPtime::TOptions TFormNTPtime::DefaultOptions() {
  return {ExecutableFileVersion(), RegistryLocationOf(ExecutablePath()), SystemRegistryAccessors(),
          SystemResolver()};
}

TFormNTPtime::TFormNTPtime(const TOptions& options)
    : FileVersion(options.FileVersion),
      Locale(SystemTextLocale()),
      ProgressClock(options.ProgressClock) {
  setObjectName("FormNTPtime");
  setWindowTitle("NTP time function");
  resize(ClientWidth, ClientHeight);

  auto label = [this](const char* name, int left, int top, QSize size, const char* text) {
    auto* widget = new QLabel(text, this);
    widget->setObjectName(name);
    widget->setTextFormat(Qt::PlainText);
    widget->move(left, top);
    FitLabel(widget, size);
    return widget;
  };
  auto button = [this](const char* name, QRect geometry, const char* text) {
    auto* widget = new QPushButton(text, this);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
  };
  auto edit = [this, &options](const char* name, QRect geometry, const char* namedAs) {
    auto* widget = new TwyrEdit(options.RegistryLocation, options.RegistryAccessors, this);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    widget->setText(TUdpClient::DefaultHost);
    widget->NamedAs = namedAs;
    return widget;
  };

  // In the order of creation.
  LabelServer = label("LabelServer", 8, 80, {55, 13}, "Test server");
  LabelReference = label("LabelReference", 8, 8, {84, 13}, "Reference server");
  LabelResults = label("LabelResults", 8, 173, {56, 13}, "Quick check");
  LabelRefVersion = label("LabelRefVersion", 8, 51, VersionLabelSize, "(NTP version)");
  LabelTestVersion = label("LabelTestVersion", 8, 126, VersionLabelSize, "(NTP version)");
  ButtonClose = button("ButtonClose", {907, 504, 65, 25}, "Close");
  MemoDiags = new QPlainTextEdit(this);
  MemoDiags->setObjectName("MemoDiags");
  MemoDiags->setGeometry(8, 192, 201, 185);
  MemoDiags->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MemoDiags->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MemoDiags->setTabChangesFocus(true);
  ButtonGo = button("ButtonGo", {159, 97, 42, 25}, "Go");
  ResultCharts = std::make_unique<TResultCharts>(this);
  Chart1 = ResultCharts->Chart1();
  Chart2 = ResultCharts->Chart2();
  Chart3 = ResultCharts->Chart3();
  Chart4 = ResultCharts->Chart4();
  Chart2->setGeometry(600, 27, 378, 230);
  Chart1->setGeometry(264, 27, 321, 230);
  EditServerName = edit("EditServerName", {8, 99, 145, 21}, "ServerName");
  EditServerName->setPlaceholderText("Enter an IP address or node name");
  Chart3->setGeometry(264, 263, 321, 230);
  Chart4->setGeometry(600, 263, 378, 230);
  EditReference = edit("EditReference", {8, 24, 145, 21}, "ReferenceServer");
  ButtonClockSeq = button("ButtonClockSeq", {16, 408, 113, 25}, "Clock sequence");
  ButtonHelp = button("ButtonHelp", {16, 468, 113, 25}, "Help");

  // Shown only during a run, in the free space above LabelResults.
  ProgressRun = new QProgressBar(this);
  ProgressRun->setObjectName("ProgressRun");
  ProgressRun->setGeometry(8, 150, 201, 10);
  ProgressRun->setRange(0, SampleCount);
  ProgressRun->setTextVisible(false);
  ProgressRun->setFocusPolicy(Qt::NoFocus);
  ProgressRun->setAttribute(Qt::WA_TransparentForMouseEvents);
  ProgressRun->hide();

  const QWidget* tabOrder[] = {ButtonClose,   MemoDiags,      ButtonGo,  Chart1,
                               Chart2,        EditServerName, Chart3,    Chart4,
                               EditReference, ButtonClockSeq, ButtonHelp};
  for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) {
    setTabOrder(const_cast<QWidget*>(tabOrder[i]), const_cast<QWidget*>(tabOrder[i + 1]));
  }

  Diagnostics = std::make_unique<TMemoDiagnostics>(MemoDiags);
  RefVersion = std::make_unique<TLabelVersion>(LabelRefVersion);
  TestVersion = std::make_unique<TLabelVersion>(LabelTestVersion);
  TimestampTest = std::make_unique<TTimestampTest>(*Diagnostics, *RefVersion, *TestVersion, Locale,
                                                   options.Resolver);
  TimestampTest->OnProgress = [this](int callsDone) {
    if (!ProgressPacer || !ProgressPacer->StepDone(callsDone)) return;
    const int shown = ProgressRun->value();
    const int paints = ProgressPaintCount;
    ProgressRun->setValue(callsDone);
    // setValue paints the whole bar itself when the step is wider than a chunk; else only the
    // part that the step changes is painted.
    if (ProgressPaintCount == paints) {
      ProgressRun->repaint(ProgressStepArea(ProgressRun, shown, callsDone));
    }
  };
  ProgressRun->installEventFilter(this);

  ShowErrorBox = [this](const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, message, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };

  connect(ButtonGo, &QPushButton::clicked, this,
          [this] { RunHandler([this] { ButtonGoClick(); }); });
  connect(ButtonClockSeq, &QPushButton::clicked, this,
          [this] { RunHandler([this] { ButtonClockSeqClick(); }); });
  connect(ButtonHelp, &QPushButton::clicked, this,
          [this] { RunHandler([this] { ButtonHelpClick(); }); });
  connect(ButtonClose, &QPushButton::clicked, this,
          [this] { RunHandler([this] { ButtonCloseClick(); }); });

  // Loading complete: the host fields take their stored texts before FormCreate.
  EditServerName->Loaded();
  EditReference->Loaded();
  RunHandler([this] { FormCreate(); });

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
  }
}

TFormNTPtime::~TFormNTPtime() {
  // Controls go from the last created to the first: EditReference saves before
  // EditServerName.
  delete EditReference;
  delete EditServerName;
}

void TFormNTPtime::RunHandler(const std::function<void()>& handler) {
  std::string message;
  try {
    handler();
    return;
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = "Unknown error";
  }
  ShowErrorBox(QString::fromStdString(ErrorBoxText(message)));
}

void TFormNTPtime::FormCreate() {
  // The window keeps the application's default font, which follows the system's settings;
  // the exchange buffers are sized with the timestamp test.
  ApplicationTitle = windowTitle();
  setWindowTitle(ApplicationTitle + " - V" + QString::fromStdString(FileVersion));
}

void TFormNTPtime::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RunHandler([this] { FormResize(); });
}

void TFormNTPtime::FormResize() {
  ButtonClose->move(width() - (ClientWidth - 907), height() - (ClientHeight - 504));

  // Widths below zero show as zero; the rule itself goes on with the computed values.
  const int x1 = MemoDiags->x() + MemoDiags->width() + ChartGap;
  const int w = (width() - x1 - RightMargin) / 2;  // truncates toward zero
  const int x2 = x1 + w + ChartGap;
  Chart1->setGeometry(x1, Chart1->y(), w, Chart1->height());
  Chart2->setGeometry(x2, Chart2->y(), w, Chart2->height());
  Chart3->setGeometry(x1, Chart3->y(), w, Chart3->height());
  Chart4->setGeometry(x2, Chart4->y(), w, Chart4->height());
}

bool TFormNTPtime::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ProgressRun && event->type() == QEvent::Paint) ++ProgressPaintCount;
  return QWidget::eventFilter(watched, event);
}

void TFormNTPtime::StartProgress() {
  ProgressRun->setValue(0);
  ProgressRun->show();
  ProgressRun->repaint();
  ProgressPacer.emplace(SampleCount, ProgressFillPixels(ProgressRun), RefreshInterval(this),
                        ProgressClock);
}

void TFormNTPtime::ButtonGoClick() {
  StartProgress();
  struct THideWhenDone {
    TFormNTPtime* Form;
    ~THideWhenDone() {
      Form->ProgressRun->hide();
      Form->ProgressPacer.reset();
    }
  } hideWhenDone{this};

  TimestampTest->Run(EditReference->text().toStdString(), EditServerName->text().toStdString());
  TimestampTest->ShowResults(ResultCharts->Series());
  TimestampTest->AppendReplyWarnings();
}

void TFormNTPtime::ButtonClockSeqClick() {
  TSystemFileTimeClock clock;
  ClockSequenceTest(clock, *Diagnostics, Locale);
}

void TFormNTPtime::ButtonHelpClick() {
  QMessageBox box(QMessageBox::NoIcon, ApplicationTitle,
                  QString::fromStdString(WithLineBreaks(HelpText)), QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TFormNTPtime::ButtonCloseClick() {
  close();
}
