// Hostile servers as the window shows them: version texts with markup stay plain text in the
// label (on one line) and its tooltip, and an oversized control reply ends Go with the error box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextDocument>
#include <QTextFragment>
#include <memory>

#include "form_ntptime.h"
#include "no_names_resolver.h"
#include "ntp_responder.h"
#include "printable_text.h"

namespace {

// How Qt's tooltip shows a text: rich text when it looks like it, else plain.
QString ToolTipAsShown(const QString& toolTip, bool* hasImage) {
  QTextDocument document;
  if (Qt::mightBeRichText(toolTip)) {
    document.setHtml(toolTip);
  } else {
    document.setPlainText(toolTip);
  }
  *hasImage = false;
  for (auto block = document.begin(); block != document.end(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      if (fragment.fragment().charFormat().isImageFormat()) *hasImage = true;
    }
  }
  return document.toPlainText();
}

class HostileWindow : public testing::Test {
 protected:
  void SetUp() override {
    TFormNTPtime::TOptions options = TFormNTPtime::DefaultOptions();
    options.Resolver = NoNamesResolver();
    Form = std::make_unique<TFormNTPtime>(options);
    Form->ShowErrorBox = [this](const QString& message) { Errors.push_back(message); };
    Form->Test().SetPorts(Reference.Port(), Server.Port());
    Form->EditReference->setText("127.0.0.1");
    Form->EditServerName->setText("127.0.0.2");
    Form->show();
    QApplication::processEvents();
  }

  TNtpResponder Reference{"127.0.0.1"};
  TNtpResponder Server{"127.0.0.2"};
  std::unique_ptr<TFormNTPtime> Form;
  QStringList Errors;
};

TEST_F(HostileWindow, VersionTextWithMarkupIsShownAsPlainText) {
  const std::string version = "<b>x</b><img src=x onerror=alert(1)>\x01\x1b[2J\r\nline2\t\xe9";
  for (const char* start : {"", "<html><h1>y</h1></html>\n"}) {
    SCOPED_TRACE(start);
    Server.SetControlRule(ControlReply(std::string("version=\"") + start + version + "\""));
    Form->EditServerName->setText(Form->EditServerName->text() == "127.0.0.2" ? "127.0.0.02"
                                                                              : "127.0.0.2");
    Form->ButtonGo->click();
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();

    // Bytes of 0x80 and above read as Windows-1252: 0xE9 is é.
    const QString expected = QString::fromUtf8(start) +
                             QString::fromUtf8(version.substr(0, version.size() - 1)) + u'\u00e9';
    // The label shows one line, control characters as U+FFFD; the tooltip the whole text.
    EXPECT_EQ(Form->LabelTestVersion->textFormat(), Qt::PlainText);
    EXPECT_EQ(Form->LabelTestVersion->text(),
              QString::fromStdString(PrintableText(expected.toStdString())));
    EXPECT_EQ(Form->LabelTestVersion->height(), Form->LabelServer->height());
    EXPECT_LT(Form->LabelTestVersion->geometry().bottom(), Form->LabelResults->y());
    bool hasImage = true;
    const QString shown = ToolTipAsShown(Form->LabelTestVersion->toolTip(), &hasImage);
    EXPECT_FALSE(hasImage);
    EXPECT_TRUE(shown.contains("<b>x</b><img src=x onerror=alert(1)>")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8(start).trimmed())) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\x1b[2J")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("line2")) << shown.toStdString();
  }
}

TEST_F(HostileWindow, OversizedControlReplyEndsGoWithMessageTooLong) {
  Server.SetControlRule(ControlReply("version=\"" + std::string(600, 'v') + "\""));

  const QString before = Form->LabelTestVersion->text();

  Form->ButtonGo->click();

  ASSERT_EQ(Errors.size(), 1);
  EXPECT_EQ(Errors.front(), "Socket Error # 10040\nMessage too long.");
  EXPECT_EQ(Form->LabelTestVersion->text(), before);  // the query failed: the label keeps its text
}

}  // namespace
