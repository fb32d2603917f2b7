/*
 * Builds the main window and the viewer on one dialogs object, passes the viewer to the main
 * window, shows the main window alone and hands control to the event loop.
 */
#include "ui/run.h"

#include "ui/content_screen.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/screenshots.h"
#include "ui/ui_text.h"

namespace vantrel::ui {

int RunVantrel(QApplication& app, const std::string& commandLine) {
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QtDialogs dialogs;
  TForm1 form1(dialogs, commandLine);
  TContentForm contentForm(dialogs);
  form1.SetContentForm(&contentForm);
  const QString screenshotFolder = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
  // Set up before exec, so the connection to the start-up timer exists when the event loop begins.
  if (!screenshotFolder.isEmpty()) ScheduleScreenshots(form1, contentForm, screenshotFolder);
  form1.show();
  return app.exec();
}

}  // namespace vantrel::ui
