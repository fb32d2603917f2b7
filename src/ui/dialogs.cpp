/*
 * Shows modal boxes through Qt. Each QtDialogs call runs its own event loop and returns only once
 * the box is closed, so the caller can use the answer at once. ReportFailure works on the Dialogs
 * interface alone, so it serves whichever implementation it is given.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "support/errors.h"
#include "ui/ui_text.h"

namespace vantrel::ui {

void QtDialogs::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, ToDisplay(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

void QtDialogs::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, kApplicationTitle, ToDisplay(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

bool QtDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                           std::string& value) {
  bool confirmed = false;
  const QString entry =
      QInputDialog::getText(QApplication::activeWindow(), ToDisplay(caption), ToDisplay(prompt),
                            QLineEdit::Normal, ToDisplay(value), &confirmed);
  if (confirmed) value = FromUserText(entry);
  return confirmed;
}

bool QtDialogs::AskYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::Question, kApplicationTitle, ToDisplay(text),
                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Yes);
  // Esc or closing the box counts as No, since Qt takes the single button with the No role as the
  // escape button.
  return box.exec() == QMessageBox::Yes;
}

void ReportFailure(Dialogs& dialogs, const Failure& failure) noexcept {
  try {
    // The text is built inside the try as well, because an exception leaving this noexcept
    // function would end the program.
    std::string text = ErrorBoxText(failure.Message);
    if (failure.Location) text += "\n" + LocationText(*failure.Location);
    dialogs.ShowError(text);
  } catch (...) {
    // Nothing is left to tell the user with when the error box itself fails.
  }
}

}  // namespace vantrel::ui
