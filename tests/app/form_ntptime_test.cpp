#include "form_ntptime.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPaintEvent>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QTextDocument>
#include <QTimer>
#include <atomic>
#include <chrono>

#include "no_names_resolver.h"
#include "ntp_responder.h"
#include "ntpprobe_version.h"
#include "stale_calls.h"

using namespace std::chrono_literals;

namespace {

// Never the machine's resolver: every name fails to resolve; literals need none.
TFormNTPtime::TOptions TestOptions(std::string fileVersion = NtpprobeVersion) {
  TFormNTPtime::TOptions options = TFormNTPtime::DefaultOptions();
  options.FileVersion = std::move(fileVersion);
  options.Resolver = NoNamesResolver();
  return options;
}

// The counts of a histogram's bins from low to high (µs).
double CountsBetween(const QLineSeries& histogram, double low, double high) {
  double counts = 0;
  for (const QPointF& bin : histogram.points()) {
    if (bin.x() >= low && bin.x() <= high) counts += bin.y();
  }
  return counts;
}

QStringList MemoLines(const TFormNTPtime& form) {
  return form.MemoDiags->toPlainText().split(u'\n');
}

// Runs action, which opens a modal message box; reads the box and presses its OK button.
struct TBoxSeen {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  int Buttons = 0;
  Qt::TextFormat Format = Qt::AutoText;
};
TBoxSeen ReadModalBox(const std::function<void()>& action) {
  TBoxSeen seen;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&seen, &poll] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll.stop();
    seen = {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size()),
            box->textFormat()};
    box->button(QMessageBox::Ok)->click();
  });
  poll.start();
  action();
  return seen;
}

struct Window : testing::Test {
  void SetUp() override {
    QFile::remove(SettingsFile());
    Form = std::make_unique<TFormNTPtime>(TestOptions());
    Form->ShowErrorBox = [this](const QString& message) { Errors.push_back(message); };
    Form->show();
    QApplication::processEvents();
  }
  void ResizeClient(int width) {
    Form->resize(width, 541);
    QApplication::processEvents();
  }
  static QString SettingsFile() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Velmarsh/form_ntptime_test.conf";
  }

  std::unique_ptr<TFormNTPtime> Form;
  QStringList Errors;
};

TEST_F(Window, ControlsSitWhereTheDesignPutsThem) {
  EXPECT_EQ(Form->size(), QSize(986, 541));
  // Centred on the screen, give or take the frame that the platform adds.
  const QPoint offCentre =
      Form->frameGeometry().center() - Form->screen()->availableGeometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 4);
  struct {
    QWidget* Widget;
    const char* Name;
    QRect Geometry;
    QString Text;
  } controls[] = {
      {Form->ButtonClose, "ButtonClose", {907, 504, 65, 25}, "Close"},
      {Form->MemoDiags, "MemoDiags", {8, 192, 201, 185}, ""},
      {Form->ButtonGo, "ButtonGo", {159, 97, 42, 25}, "Go"},
      {Form->EditServerName, "EditServerName", {8, 99, 145, 21}, "127.0.0.1"},
      {Form->EditReference, "EditReference", {8, 24, 145, 21}, "127.0.0.1"},
      {Form->ButtonClockSeq, "ButtonClockSeq", {16, 408, 113, 25}, "Clock sequence"},
      {Form->ButtonHelp, "ButtonHelp", {16, 468, 113, 25}, "Help"},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Widget->objectName(), c.Name);
    EXPECT_EQ(c.Widget->geometry(), c.Geometry);
    EXPECT_EQ(c.Widget->font(), QApplication::font());
    if (auto* button = qobject_cast<QPushButton*>(c.Widget)) {
      EXPECT_EQ(button->text(), c.Text);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(c.Widget)) {
      EXPECT_EQ(edit->text(), c.Text);
    }
  }
  EXPECT_EQ(Form->EditServerName->placeholderText(), "Enter an IP address or node name");
  EXPECT_EQ(Form->EditReference->placeholderText(), "");
  EXPECT_EQ(Form->EditServerName->NamedAs, "ServerName");
  EXPECT_EQ(Form->EditReference->NamedAs, "ReferenceServer");
  EXPECT_TRUE(Form->MemoDiags->toPlainText().isEmpty());
  EXPECT_FALSE(Form->MemoDiags->isReadOnly());
  EXPECT_EQ(Form->MemoDiags->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(Form->MemoDiags->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  // Labels keep their place and grow, never shrink, to show their text in the window's font.
  struct {
    QLabel* Label;
    const char* Name;
    QRect Design;
    const char* Text;
  } labels[] = {
      {Form->LabelServer, "LabelServer", {8, 80, 55, 13}, "Test server"},
      {Form->LabelReference, "LabelReference", {8, 8, 84, 13}, "Reference server"},
      {Form->LabelResults, "LabelResults", {8, 173, 56, 13}, "Quick check"},
      {Form->LabelRefVersion, "LabelRefVersion", {8, 51, 65, 13}, "(NTP version)"},
      {Form->LabelTestVersion, "LabelTestVersion", {8, 126, 65, 13}, "(NTP version)"},
  };
  for (const auto& c : labels) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Label->objectName(), c.Name);
    EXPECT_EQ(c.Label->text(), c.Text);
    EXPECT_EQ(c.Label->textFormat(), Qt::PlainText);
    EXPECT_EQ(c.Label->pos(), c.Design.topLeft());
    EXPECT_GE(c.Label->width(), c.Design.width());
    EXPECT_GE(c.Label->height(), c.Design.height());
    EXPECT_GE(c.Label->width(), c.Label->sizeHint().width());
    EXPECT_TRUE(c.Label->toolTip().isEmpty());
  }
  // The progress bar fits between the test server's version label and the memo's heading.
  EXPECT_FALSE(Form->ProgressRun->isVisible());
  EXPECT_GT(Form->ProgressRun->y(), Form->LabelTestVersion->geometry().bottom());
  EXPECT_LT(Form->ProgressRun->geometry().bottom(), Form->LabelResults->y());
  EXPECT_EQ(Form->ProgressRun->focusPolicy(), Qt::NoFocus);
}

TEST_F(Window, TabOrderFollowsTheDesign) {
  const std::vector<QWidget*> expected{Form->ButtonClose,    Form->MemoDiags, Form->ButtonGo,
                                       Form->Chart1,         Form->Chart2,    Form->EditServerName,
                                       Form->Chart3,         Form->Chart4,    Form->EditReference,
                                       Form->ButtonClockSeq, Form->ButtonHelp};
  std::vector<QWidget*> seen;
  QWidget* widget = Form->ButtonClose;
  do {
    if (widget->parentWidget() == Form.get() && (widget->focusPolicy() & Qt::TabFocus) &&
        widget->isVisible()) {
      seen.push_back(widget);
    }
    widget = widget->nextInFocusChain();
  } while (widget != Form->ButtonClose);
  EXPECT_EQ(seen, expected);
}

TEST_F(Window, LayoutRuleSplitsTheChartColumnsAtEveryWidth) {
  struct {
    int ClientWidth;
    int LeftColumn;
    int RightColumn;
    int ShownWidth;  // the rule's width; below zero shows as zero
  } cases[] = {
      {986, 217, 601, 376}, {987, 217, 602, 377},
      {232, 217, 225, 0},   {228, 217, 223, 0},  // the rule computes -2 and goes on with it
      {100, 217, 159, 0},                        // -133 / 2 = -66
      {986, 217, 601, 376},
  };
  const QRect memo = Form->MemoDiags->geometry();
  const QRect go = Form->ButtonGo->geometry();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ClientWidth);
    ResizeClient(c.ClientWidth);
    ASSERT_EQ(Form->width(), c.ClientWidth);
    EXPECT_EQ(Form->Chart1->geometry(), QRect(c.LeftColumn, 27, c.ShownWidth, 230));
    EXPECT_EQ(Form->Chart3->geometry(), QRect(c.LeftColumn, 263, c.ShownWidth, 230));
    EXPECT_EQ(Form->Chart2->geometry(), QRect(c.RightColumn, 27, c.ShownWidth, 230));
    EXPECT_EQ(Form->Chart4->geometry(), QRect(c.RightColumn, 263, c.ShownWidth, 230));
    EXPECT_EQ(Form->ButtonClose->geometry(), QRect(c.ClientWidth - 14 - 65, 504, 65, 25));
    EXPECT_EQ(Form->MemoDiags->geometry(), memo);
    EXPECT_EQ(Form->ButtonGo->geometry(), go);
  }
  Form->resize(986, 700);
  QApplication::processEvents();
  EXPECT_EQ(Form->ButtonClose->geometry(), QRect(907, 700 - 12 - 25, 65, 25));
  EXPECT_EQ(Form->Chart4->geometry(), QRect(601, 263, 376, 230));
}

TEST_F(Window, CaptionCarriesTheVersionAndTheTitleDoesNot) {
  EXPECT_EQ(Form->windowTitle(), QString("NTP time function - V") + NtpprobeVersion);
  EXPECT_EQ(Form->ApplicationTitle, "NTP time function");
  TFormNTPtime unversioned(TestOptions(""));
  EXPECT_EQ(unversioned.windowTitle(), "NTP time function - V");
  EXPECT_EQ(unversioned.ApplicationTitle, "NTP time function");
}

TEST_F(Window, HelpShowsSeventeenLinesAsWritten) {
  const std::string help = HelpText;
  EXPECT_EQ(help.size(), 620u);
  EXPECT_EQ(help.find('\n'), std::string::npos);
  EXPECT_NE(help.back(), '\r');

  const TBoxSeen box = ReadModalBox([this] { Form->ButtonHelp->click(); });
  EXPECT_EQ(box.Title, "NTP time function");
  EXPECT_EQ(box.Buttons, 1);
  EXPECT_EQ(box.Format, Qt::PlainText);
  const QStringList lines = box.Text.split(u'\n');
  ASSERT_EQ(lines.size(), 17);
  EXPECT_EQ(lines[2], "from an NTP server, and to check whether ");
  EXPECT_EQ(lines[3], "sucessive calls to GetSystemTimeAsFileTime");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[10], "in the TX or RX stimestamps.");
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(lines[15], "and reports any negative time jumps.  Press");
  EXPECT_EQ(lines[16], "the Clock Sequence button to run.");
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(Window, GoRunsAgainstTwoServersAndFillsTheCharts) {
  TNtpResponder reference("127.0.0.1");
  TNtpResponder test("127.0.0.2");
  test.SetNtpRule(NtpReply({.TransmitAfterReceiveNs = 30'000}));
  test.SetControlRule(ControlReply("version=\"<b>ntpd</b> 4.2.8\""));
  Form->Test().SetPorts(reference.Port(), test.Port());
  Form->EditServerName->setText("127.0.0.2");

  bool progressShown = true;
  const auto showProgress = Form->Test().OnProgress;
  Form->Test().OnProgress = [&](int calls) {
    showProgress(calls);
    progressShown = progressShown && Form->ProgressRun->isVisible();
  };

  const TStaleCalls stale(Form->Test());
  Form->ButtonGo->click();
  ASSERT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();

  const TResultCharts& charts = Form->Charts();
  EXPECT_EQ(charts.Series1()->count(), 321);
  EXPECT_EQ(charts.FastLineSeries1()->count(), 321);
  EXPECT_EQ(charts.FastLineSeries2()->count(), 321);
  EXPECT_EQ(charts.FastLineSeries3()->count(), 2500);
  EXPECT_EQ(charts.Series2()->count(), 2500);
  // The server's 30 us between receive and transmit: nearly all counts lie around 30.
  EXPECT_GT(CountsBetween(*charts.FastLineSeries2(), 28, 32), 2400);

  // The quick check, then a warning for each server that a busy machine made stale at times.
  bool referenceStale = false;
  bool testStale = false;
  for (int s = 1; s < SampleCount; ++s) {
    referenceStale = referenceStale || stale.ReferenceStale(s);
    testStale = testStale || stale.TestStale(s);
  }
  const QStringList lines = MemoLines(*Form);
  ASSERT_EQ(lines.size(), 5 + referenceStale + testStale) << lines.join("|").toStdString();
  const char* prefixes[] = {"Ref: ", "Org: ", " RX: ", " TX: ", "Rcv: "};
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(lines[i].startsWith(prefixes[i])) << lines[i].toStdString();
  for (int i = 5; i < lines.size(); ++i)
    EXPECT_TRUE(lines[i].startsWith("Stale replies from the ")) << lines[i].toStdString();

  EXPECT_EQ(Form->LabelRefVersion->text(), "ntp test responder");
  EXPECT_EQ(Form->LabelRefVersion->toolTip(), "ntp test responder");
  // Server text stays plain text in the label and in its tooltip.
  EXPECT_EQ(Form->LabelTestVersion->text(), "<b>ntpd</b> 4.2.8");
  QTextDocument tip;
  tip.setHtml(Form->LabelTestVersion->toolTip());
  EXPECT_EQ(tip.toPlainText(), "<b>ntpd</b> 4.2.8");
  EXPECT_GE(Form->LabelTestVersion->width(), Form->LabelTestVersion->sizeHint().width());

  EXPECT_TRUE(progressShown);
  EXPECT_FALSE(Form->ProgressRun->isVisible());

  // A second run leaves the same number of points.
  Form->ButtonGo->click();
  EXPECT_EQ(charts.Series1()->count(), 321);
  EXPECT_EQ(charts.Series2()->count(), 2500);
}

// Keeps the areas of the paint events that a widget gets.
struct TPaintedAreas : QObject {
  std::vector<QRect> Areas;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) Areas.push_back(static_cast<QPaintEvent*>(event)->rect());
    return false;
  }
};

// Keeps, for each paint of the progress bar, its value and the window's last reading of the
// clock that paces it: the reading that let the paint happen.
struct TBarPaints : QObject {
  struct TPaint {
    std::chrono::steady_clock::time_point DecidedAt;
    int Value;
  };
  std::chrono::steady_clock::time_point LastReading{};
  std::vector<TPaint> Paints;
  QProgressBar* Bar = nullptr;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) Paints.push_back({LastReading, Bar->value()});
    return false;
  }
};

// Each paint of the bar is a round trip to the display server, which a run of 2500 calls to
// loopback servers would feel: the bar is painted when its fill grows, at most once per screen
// refresh, and ends full.
TEST_F(Window, ARunPaintsTheBarAtMostOncePerRefreshAndEndsFull) {
  TNtpResponder reference("127.0.0.1");
  TNtpResponder test("127.0.0.2");
  TBarPaints bar;
  TFormNTPtime::TOptions options = TestOptions();
  options.ProgressClock = [&bar] { return bar.LastReading = std::chrono::steady_clock::now(); };
  TFormNTPtime form(options);
  form.ShowErrorBox = [this](const QString& message) { Errors.push_back(message); };
  form.show();
  QApplication::processEvents();
  form.Test().SetPorts(reference.Port(), test.Port());
  form.EditServerName->setText("127.0.0.2");
  bar.Bar = form.ProgressRun;
  bar.Bar->installEventFilter(&bar);
  const auto refresh = std::chrono::duration<double>(1 / form.screen()->refreshRate());
  const auto begin = std::chrono::steady_clock::now();

  form.ButtonGo->click();

  const auto runTime = std::chrono::steady_clock::now() - begin;
  ASSERT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();
  // Shown empty as the run starts, then advancing, the last paint full.
  ASSERT_GE(bar.Paints.size(), 3u);
  EXPECT_EQ(bar.Paints.front().Value, 0);
  EXPECT_EQ(bar.Paints.back().Value, SampleCount);
  EXPECT_LE(static_cast<double>(bar.Paints.size()), runTime / refresh + 2);
  for (std::size_t k = 1; k + 1 < bar.Paints.size(); ++k) {
    SCOPED_TRACE("paint " + std::to_string(k) + " of " + std::to_string(bar.Paints.size()));
    EXPECT_GT(bar.Paints[k].Value, bar.Paints[k - 1].Value);
    // The first paint of a step came a refresh after the bar was shown empty, before any reading.
    if (k >= 2) {
      EXPECT_GE(bar.Paints[k].DecidedAt - bar.Paints[k - 1].DecidedAt, refresh);
    }
  }
}

TEST_F(Window, EachProgressStepPaintsOnlyWhatItChangesAndLooksAsAWholeBarWould) {
  // The bar's steps on a clock that the test moves: a run of 1 ms calls paints a step of a
  // pixel or two (a part of the bar), one of 0.1 ms calls a step wider than a chunk (the whole
  // bar, as the bar paints itself).
  std::chrono::steady_clock::time_point now{};
  TFormNTPtime::TOptions options = TestOptions();
  options.ProgressClock = [&now] { return now; };
  TFormNTPtime form(options);
  form.ShowErrorBox = [this](const QString& message) { Errors.push_back(message); };
  form.show();
  QApplication::processEvents();
  QProgressBar* bar = form.ProgressRun;
  TPaintedAreas painted;
  bar->installEventFilter(&painted);
  // What the window shows around the bar, as the screen has it.
  const QRect around = bar->geometry().adjusted(-4, -4, 4, 4);
  const auto shown = [&] {
    return form.screen()
        ->grabWindow(form.winId(), around.x(), around.y(), around.width(), around.height())
        .toImage();
  };
  const struct {
    std::chrono::microseconds CallTime;
    bool Partial;
  } cases[] = {{1000us, true}, {100us, false}};
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << direction << ", calls of " << c.CallTime.count() << " us");
      bar->setLayoutDirection(direction);
      form.StartProgress();
      int paintedSteps = 0;
      for (int calls = 1; calls <= SampleCount; ++calls) {
        now += c.CallTime;
        painted.Areas.clear();
        form.Test().OnProgress(calls);
        if (painted.Areas.empty()) continue;
        ++paintedSteps;
        ASSERT_EQ(painted.Areas.size(), 1u) << calls;
        ASSERT_EQ(bar->value(), calls);
        // The last step, to the maximum, is the bar's own whole repaint.
        if (calls < SampleCount) {
          EXPECT_EQ(painted.Areas.back().width() < bar->width(), c.Partial) << calls;
        }
        const QImage stepped = shown();
        bar->repaint();
        ASSERT_EQ(stepped, shown()) << "after " << calls << " calls";
      }
      EXPECT_EQ(bar->value(), SampleCount);
      // A step a refresh (16.7 ms at most) after the last: a run of 2.5 s or 0.25 s.
      EXPECT_GE(paintedSteps, c.CallTime == 1000us ? 100 : 10);
    }
  }
  bar->hide();
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(Window, ARunThatWasNotCleanWarnsAfterTheQuickCheck) {
  // Every 100th request of the test server is answered 250 ms late (25 in a run); the
  // reference kisses requests 11 to 15 with RATE and waits 1 ms with every reply, so that
  // each request carries its own millisecond.
  TNtpResponder reference("127.0.0.1");
  TNtpResponder test("127.0.0.2");
  reference.RaisePriority();
  test.RaisePriority();
  auto referenceRequests = std::make_shared<std::atomic<int>>(0);
  reference.SetNtpRule([referenceRequests](const TReceivedRequest& request) {
    const int n = ++*referenceRequests;
    TNtpReplyPlan plan{.Delay = std::chrono::milliseconds(1)};
    if (n >= 11 && n <= 15) {
      plan.Stratum = 0;
      plan.ReferenceId = {'R', 'A', 'T', 'E'};
    }
    return NtpReply(plan)(request);
  });
  auto testRequests = std::make_shared<std::atomic<int>>(0);
  test.SetNtpRule([testRequests](const TReceivedRequest& request) {
    const bool late = ++*testRequests % 100 == 0;
    return NtpReply({.Delay = std::chrono::milliseconds(late ? 250 : 0)})(request);
  });
  Form->Test().SetPorts(reference.Port(), test.Port());
  Form->EditServerName->setText("127.0.0.2");
  TStaleCalls stale(Form->Test());

  Form->ButtonGo->click();
  ASSERT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();

  // A busy machine may make other calls stale, by sending their replies after the wait or a
  // few by delivering them late, and a late one fresh, but only by keeping the client from looking
  // until its reply had come (see TStaleCalls); a kiss that came too late is no KoD reply.
  const auto ntpRequests = [](const TNtpResponder& server) {
    std::vector<TReceivedRequest> ntp;
    for (const auto& request : server.Requests()) {
      if ((request.Bytes.at(0) & 0x07) != 6) ntp.push_back(request);  // no version query
    }
    return ntp;
  };
  const auto testRequestsSeen = ntpRequests(test);
  const auto referenceRequestsSeen = ntpRequests(reference);
  ASSERT_EQ(testRequestsSeen.size(), std::size_t{SampleCount});
  ASSERT_EQ(referenceRequestsSeen.size(), std::size_t{SampleCount});
  int testStale = 0;
  int referenceStale = 0;
  int kisses = 0;
  for (int s = 1; s < SampleCount; ++s) {
    const bool late = (s + 1) % 100 == 0;
    // Request 1 to each server was the warm-up: slot s holds request s + 1.
    if (late) {
      EXPECT_TRUE(stale.TestStale(s) || stale.AnsweredBeforeTheCallEnded(s, testRequestsSeen[s]))
          << "slot " << s;
    } else if (stale.TestStale(s)) {
      EXPECT_TRUE(stale.StaleByTheMachine(s, testRequestsSeen[s])) << "slot " << s;
    }
    if (stale.ReferenceStale(s)) {
      EXPECT_TRUE(stale.StaleByTheMachine(s, referenceRequestsSeen[s])) << "slot " << s;
    }
    testStale += stale.TestStale(s);
    referenceStale += stale.ReferenceStale(s);
    kisses += s >= 10 && s <= 14 && !stale.ReferenceStale(s);
  }
  std::vector<std::string> expected;
  if (referenceStale > 0) {
    expected.push_back(
        "Stale replies from the reference server: " + std::to_string(referenceStale) + " of 2499");
  }
  expected.push_back("Stale replies from the test server: " + std::to_string(testStale) +
                     " of 2499");
  if (kisses > 0) {
    expected.push_back("KoD replies from the reference server: " + std::to_string(kisses) +
                       " (RATE)");
  }
  const QStringList lines = MemoLines(*Form);
  ASSERT_EQ(lines.size(), 5 + static_cast<int>(expected.size())) << lines.join("|").toStdString();
  EXPECT_TRUE(lines[4].startsWith("Rcv: "));
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(lines[5 + static_cast<int>(k)].toStdString(), expected[k]);
  }
}

TEST_F(Window, ServersOfEitherFamilyRunLikeIPv4Ones) {
  // The test server on IPv6 first, then the reference too; each change reconnects the client.
  TNtpResponder reference4("127.0.0.1");
  TNtpResponder reference6("::1", reference4.Port());
  TNtpResponder test("::1");
  reference6.SetControlRule(ControlReply("version=\"reference on ::1\""));
  test.SetNtpRule(NtpReply({.TransmitAfterReceiveNs = 30'000}));
  test.SetControlRule(ControlReply("version=\"test on ::1\""));
  Form->Test().SetPorts(reference4.Port(), test.Port());
  Form->EditServerName->setText("::1");
  Form->ButtonGo->click();
  ASSERT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();
  EXPECT_EQ(test.RequestCount(), std::size_t{SampleCount} + 1);
  EXPECT_EQ(Form->LabelRefVersion->text(), "ntp test responder");
  EXPECT_EQ(Form->LabelTestVersion->text(), "test on ::1");

  Form->EditReference->setText("[::1]");
  Form->ButtonGo->click();
  ASSERT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();
  EXPECT_EQ(reference6.RequestCount(), std::size_t{SampleCount} + 1);
  EXPECT_EQ(reference4.RequestCount(), std::size_t{SampleCount} + 1);  // the first run only
  EXPECT_EQ(Form->LabelRefVersion->text(), "reference on ::1");
  EXPECT_EQ(Form->Charts().Series2()->count(), 2500);
  EXPECT_GT(CountsBetween(*Form->Charts().FastLineSeries2(), 28, 32), 2400);
  const QStringList lines = MemoLines(*Form);
  ASSERT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines[2].startsWith(" RX: ")) << lines[2].toStdString();
}

TEST_F(Window, UnresolvableHostEndsTheRunInTheErrorBox) {
  Form->EditReference->setText("no.such.host.invalid");
  for (int press = 1; press <= 2; ++press) {
    Form->ButtonGo->click();
    ASSERT_EQ(Errors.size(), press);
    EXPECT_EQ(Errors.back(), "Socket Error # 11001\nHost not found.");
  }
  EXPECT_EQ(Form->Charts().Series1()->count(), 0);
  EXPECT_EQ(Form->Test().SampleIndex(), 0);
  EXPECT_FALSE(Form->ProgressRun->isVisible());
  EXPECT_EQ(Form->LabelRefVersion->text(), "(NTP version)");
}

TEST(ErrorBox, IsCriticalWithOneButtonAndTheApplicationTitle) {
  TFormNTPtime form(TestOptions());
  form.EditReference->setText("no.such.host.invalid");
  const TBoxSeen box = ReadModalBox([&form] { form.ButtonGo->click(); });
  EXPECT_EQ(box.Title, "NTP time function");
  EXPECT_EQ(box.Icon, QMessageBox::Critical);
  EXPECT_EQ(box.Buttons, 1);
  EXPECT_EQ(box.Format, Qt::PlainText);
  EXPECT_EQ(box.Text, "Socket Error # 11001\nHost not found.");
}

TEST_F(Window, ClockSequenceWritesItsVerdictIntoTheMemo) {
  Form->MemoDiags->setPlainText("old line");
  Form->ButtonClockSeq->click();
  const QStringList lines = MemoLines(*Form);
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], "Clock sequence test");
  EXPECT_TRUE(lines[1].startsWith("  start st  20")) << lines[1].toStdString();
  const bool passed = lines[2] == "Clock sequence test passed";
  EXPECT_TRUE(passed || lines[2] == "Clock sequence test failed");
  if (passed) {
    EXPECT_EQ(lines[3], "Clock sequence: 100000001 iterations");
  }
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(Window, HostFieldsAreStoredOnlyWhenTheWindowIsDestroyed) {
  Form->EditReference->setText("ref.example");
  Form->EditServerName->clear();
  EXPECT_FALSE(QFile::exists(SettingsFile()));
  Form.reset();
  {
    QSettings stored(SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value("ReferenceServer"), QVariant(QString("ref.example")));
    EXPECT_EQ(stored.value("ServerName"), QVariant(QString("")));
  }
  TFormNTPtime again(TestOptions());
  EXPECT_EQ(again.EditReference->text(), "ref.example");
  EXPECT_EQ(again.EditServerName->text(), "");
}

TEST_F(Window, StoredValueThatIsNoStringKeepsTheDesignTextAndIsReplaced) {
  Form.reset();
  {
    // A size, as QSettings writes one.
    QFile stored(SettingsFile());
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("[General]\nReferenceServer=10.0.0.1\nServerName=@Size(1 2)\n");
  }
  {
    TFormNTPtime form(TestOptions());
    EXPECT_EQ(form.EditServerName->text(), "127.0.0.1");
    EXPECT_EQ(form.EditReference->text(), "10.0.0.1");
  }
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  EXPECT_EQ(stored.value("ServerName"), QVariant(QString("127.0.0.1")));
}

}  // namespace
