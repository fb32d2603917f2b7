#pragma once
// Shared pieces of the widget tests: a recording stand-in for the modal boxes and a few
// helpers that drive real widgets.

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialogs.h"
#include "ui/list_box.h"

namespace vantrel::ui::testing {

class RecordingDialogs final : public Dialogs {
 public:
  struct Prompt {
    std::string caption;
    std::string prompt;
    std::string prefilled;
  };

  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    shown.push_back("message: " + text);
  }
  void ShowError(const std::string& text) override {
    errors.push_back(text);
    shown.push_back("error: " + text);
  }
  // Answers with the next scripted entry; std::nullopt, or no script left, cancels.
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override {
    prompts.push_back({caption, prompt, value});
    if (answers.empty()) return false;
    const std::optional<std::string> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    value = *answer;
    return true;
  }

  // Answers with the next scripted answer; no script left answers No.
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    shown.push_back("question: " + text);
    if (yesNo.empty()) return false;
    const bool answer = yesNo.front();
    yesNo.pop_front();
    return answer;
  }

  std::vector<std::string> messages;
  std::vector<std::string> errors;
  std::vector<std::string> questions;
  std::deque<bool> yesNo;
  // Messages and errors in the order they were shown.
  std::vector<std::string> shown;
  std::vector<Prompt> prompts;
  std::deque<std::optional<std::string>> answers;
};

// Processes events until the condition holds or the time is up.
template <class Condition>
bool WaitUntil(Condition condition, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(5);
  }
  return true;
}

// A user's click on one entry of a list box.
inline void ClickEntry(QListWidget& list, int row) {
  const QRect area = list.visualItemRect(list.item(row));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, area.center());
}

inline int RowOf(const TListBox& list, const std::string& entry) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list.Entry(i) == entry) return i;
  }
  return -1;
}

// The widgets among the given names in the order the Tab key visits them.
std::vector<std::string> TabOrder(QWidget& window, const std::vector<std::string>& names);

}  // namespace vantrel::ui::testing
