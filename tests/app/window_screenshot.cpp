// Makes the README's screenshot: the real window after a real run against two loopback NTP
// responders (127.0.0.1 as reference, 127.0.0.2 as test server with a few microseconds of
// jitter between its receive and transmit stamps). Run by scripts/screenshot under Xvfb.
// A second argument puts the test server on another loopback address, e.g. ::1.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <random>

#include "form_ntptime.h"
#include "ntp_responder.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: window_screenshot OUTPUT.png [TEST_SERVER_ADDRESS]\n");
    return 2;
  }
  const std::string testAddress = argc == 3 ? argv[2] : "127.0.0.2";
  QApplication application(argc, argv);

  TNtpResponder reference("127.0.0.1");
  reference.SetControlRule(ControlReply("version=\"ntpd 4.2.8p15@1.3728-o\""));
  TNtpResponder test(testAddress);
  test.SetControlRule(ControlReply("version=\"ntpsec-1.2.2\""));
  // The responder copies its rule for every request: the generator is shared.
  auto random = std::make_shared<std::mt19937>(7);
  test.SetNtpRule([random](const TReceivedRequest& request) {
    // Mostly 18 to 26 us between the stamps, now and then a slow reply.
    std::int64_t ns = 18'000 + static_cast<std::int64_t>((*random)() % 8'000);
    if ((*random)() % 50 == 0) ns += 20'000 + static_cast<std::int64_t>((*random)() % 25'000);
    return TResponderAction{{}, {BuildNtpReply({.TransmitAfterReceiveNs = ns}, request)}};
  });

  TFormNTPtime form;
  form.Test().SetPorts(reference.Port(), test.Port());
  form.EditReference->setText("127.0.0.1");
  form.EditServerName->setText(QString::fromStdString(testAddress));
  form.show();

  int exitCode = 1;
  QTimer::singleShot(200, [&] {
    form.ButtonGo->click();
    QTimer::singleShot(300, [&] {
      exitCode = form.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
      application.quit();
    });
  });
  application.exec();
  return exitCode;
}
