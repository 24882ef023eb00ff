// ntpprobe: the desktop window. The window is destroyed before the application object, at
// normal exit only, which is when the host fields store their texts.
#include <QApplication>

#include "form_ntptime.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  int exitCode = 0;
  {
    TFormNTPtime formNTPtime;
    formNTPtime.show();
    exitCode = application.exec();
  }
  return exitCode;
}
