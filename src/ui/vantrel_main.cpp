#include <QApplication>

#include "reading/command_line.h"
#include "support/simple_ini_file.h"
#include "ui/run.h"

int main(int argc, char** argv) {
  // Fixed from the directory the program starts in, before anything can change it.
  vantrel::DefaultIniFileName();
  const std::string commandLine = vantrel::ProcessCommandLine(argc, argv);
  QApplication app(argc, argv);
  return vantrel::ui::RunVantrel(app, commandLine);
}
