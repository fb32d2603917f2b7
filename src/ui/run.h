#pragma once
// The program: the main window first, the viewer hidden, then the event loop.

#include <QApplication>
#include <string>

namespace vantrel::ui {

// commandLine: the whole command line, executable token first. Returns the event loop's
// exit code. With VANTREL_SCREENSHOT_DIR set, the program renders its two windows into that
// folder once the start-up has run, and ends.
int RunVantrel(QApplication& app, const std::string& commandLine);

}  // namespace vantrel::ui
