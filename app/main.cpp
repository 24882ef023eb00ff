// ntpprobe: the desktop window. The window is destroyed before the application object, at
// normal exit only, which is when the host fields store their texts.
#include <QApplication>

#include "form_ntptime.h"

int main(int argc, char** argv) {
  // First the settings location (from the executable's name), the version and the resolver.
  const TFormNTPtime::TOptions options = TFormNTPtime::DefaultOptions();
  QApplication application(argc, argv);
  int exitCode = 0;
  {
    TFormNTPtime formNTPtime(options);
    formNTPtime.show();
    exitCode = application.exec();
  }
  return exitCode;
}
