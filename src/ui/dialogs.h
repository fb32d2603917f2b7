#pragma once
// The modal boxes and the text prompt. The windows reach them only through this interface, so
// the tests can put a recording fake in their place.

#include <QString>
#include <optional>
#include <string>

#include "support/errors.h"

namespace vantrel::ui {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A plain message box captioned with the application title, one OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // The error box; the text already carries its closing period.
  virtual void ShowError(const std::string& text) = 0;
  // A modal one-line prompt pre-filled with value. True, with value replaced, when the user
  // confirms; false, with value untouched, when the user cancels.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value) = 0;
  // A question captioned with the application title, with Yes and No: true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
};

// The real boxes, over the window that is active at the moment.
class QtDialogs final : public Dialogs {
 public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  bool AskYesNo(const std::string& text) override;
};

// Shows the failure's message in the error box, a period appended by the usual rule, and where
// it lay (file and line) on a line of its own.
void ReportFailure(Dialogs& dialogs, const Failure& failure) noexcept;

// Runs one event handler. A failure ends the handler and is shown in the error box: Qt must
// never see an exception leave a slot.
template <class Handler>
void RunGuarded(Dialogs& dialogs, Handler&& handler) noexcept {
  if (const std::optional<Failure> failure = FailureAt(handler)) {
    ReportFailure(dialogs, *failure);
  }
}

}  // namespace vantrel::ui
