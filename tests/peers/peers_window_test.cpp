// The window against real servers: chronyd on 127.0.0.1 and ntpsec's ntpd on 127.0.0.2
// (started by run-with-peers). Go both ways round; the version labels and the quick check.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "form_ntptime.h"
#include "no_names_resolver.h"
#include "ntp_definitions.h"

namespace {

TEST(PeersWindow, GoShowsTheVersionsAndTheQuickCheckBothWaysRound) {
  const char* ntpdVersion = std::getenv("NTPPROBE_NTPD_VERSION");
  ASSERT_NE(ntpdVersion, nullptr) << "run this test through tests/peers/run-with-peers";
  TFormNTPtime::TOptions options = TFormNTPtime::DefaultOptions();
  options.Resolver = NoNamesResolver();
  TFormNTPtime form(options);
  QStringList errors;
  form.ShowErrorBox = [&](const QString& message) { errors.push_back(message); };
  form.show();
  QApplication::processEvents();
  const QString zeroReference =
      "Ref: " + QString::fromStdString(NTPTimestampToText(TNTPTimestamp{}, SystemTextLocale()));

  struct {
    const char* Reference;
    const char* Test;
    QString RefVersion;
    QString TestVersion;
  } rounds[] = {{"127.0.0.1", "127.0.0.2", "", ntpdVersion},
                {"127.0.0.2", "127.0.0.1", ntpdVersion, ""}};
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.Test);
    form.EditReference->setText(round.Reference);
    form.EditServerName->setText(round.Test);
    form.ButtonGo->click();

    ASSERT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_EQ(form.LabelRefVersion->text(), round.RefVersion);
    EXPECT_EQ(form.LabelTestVersion->text(), round.TestVersion);
    const QString firstLine = form.MemoDiags->toPlainText().section(u'\n', 0, 0);
    if (round.TestVersion.isEmpty()) {
      EXPECT_NE(firstLine, zeroReference);  // chronyd sends its reference time
    } else {
      EXPECT_EQ(firstLine, zeroReference);  // ntpd sends zero there
    }
    EXPECT_EQ(form.MemoDiags->toPlainText().count(u'\n'), 4);
  }
}

}  // namespace
