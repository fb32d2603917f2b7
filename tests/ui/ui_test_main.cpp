// The widget tests need one QApplication for the whole run, on the offscreen platform unless
// the caller asks for another.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

// The offscreen platform cannot raise windows and says so each time the viewer is shown.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support raise()"))) return;
  qt_message_output(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  // qputenv, not setenv: the Windows C library has no setenv.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  qInstallMessageHandler(QuietHandler);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
