#pragma once
// Notices a rebuild: watches the files the last build left (listing, caller table, unit) and
// says so once they changed and then stayed unchanged for a while. A compiler writes its
// outputs in several steps, often by writing a new file and renaming it over the old one, so a
// change alone is not a finished build.

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <string>
#include <vector>

namespace vantrel::ui {

class RebuildWatcher : public QObject {
  Q_OBJECT

 public:
  // How long the files must stay unchanged (size and time) before a rebuild counts as done.
  static constexpr int kSettleMs = 300;

  explicit RebuildWatcher(QObject* parent = nullptr);

  // Starts watching these files; what they look like now is the state a change is measured
  // against. Files that do not exist yet are watched through their folder.
  void Watch(const std::vector<std::string>& files);
  // Takes what the files look like now as the new state, so a reload's own reading never
  // counts as a change.
  void TakeCurrentState();
  // The files and folders the system watcher holds.
  QStringList WatchedPaths() const;

 signals:
  // The files changed and then stayed unchanged for kSettleMs.
  void Rebuilt();

 private:
  struct FileState {
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    friend bool operator==(const FileState&, const FileState&) = default;
  };
  std::vector<FileState> CurrentState() const;
  // A file replaced by delete-and-rename drops out of the system watcher: add it again.
  void Rewatch();
  void Changed();
  void Settled();

  QFileSystemWatcher watcher_;
  QTimer settle_;
  QStringList files_;
  std::vector<FileState> reported_;  // the state the last reload saw
  std::vector<FileState> seen_;      // the state when the settle timer started
};

}  // namespace vantrel::ui
