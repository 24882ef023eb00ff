// The program's start and normal exit with the real window, for the settings tests: prints
// the two host fields as loaded, optionally types new texts into them, optionally waits for
// a line on stdin (so that a test can order the exits of two copies), then closes the window
// with its Close handler and ends as the program does.
//   settings_probe [REFERENCE SERVER [wait]]
#include <QApplication>
#include <QTimer>
#include <iostream>
#include <string>

#include "form_ntptime.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  int exitCode = 0;
  {
    TFormNTPtime formNTPtime;
    formNTPtime.show();
    QTimer::singleShot(0, &formNTPtime, [&] {
      std::cout << "ReferenceServer=" << formNTPtime.EditReference->text().toStdString() << "\n"
                << "ServerName=" << formNTPtime.EditServerName->text().toStdString() << std::endl;
      if (argc >= 3) {
        formNTPtime.EditReference->setText(QString::fromUtf8(argv[1]));
        formNTPtime.EditServerName->setText(QString::fromUtf8(argv[2]));
      }
      if (argc >= 4) {
        std::string line;
        std::getline(std::cin, line);
      }
      formNTPtime.ButtonCloseClick();
    });
    exitCode = application.exec();
  }
  return exitCode;
}
