/*
 * Turns raw file system notices into one signal once the watched files have settled. A notice
 * leads to Changed, which records their state and restarts a single-shot timer; when that fires,
 * Settled compares again and waits another round, drops the matter or emits Rebuilt. reported_
 * holds the state last announced or taken, seen_ the one the timer is testing.
 */
#include "ui/rebuild_watcher.h"

#include <QDir>
#include <QFileInfo>

namespace vantrel::ui {

RebuildWatcher::RebuildWatcher(QObject* parent) : QObject(parent), watcher_(this), settle_(this) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &RebuildWatcher::Changed);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &RebuildWatcher::Changed);
  connect(&settle_, &QTimer::timeout, this, &RebuildWatcher::Settled);
}

void RebuildWatcher::Watch(const std::vector<std::string>& files) {
  files_.clear();
  for (const std::string& file : files) {
    if (!file.empty()) files_.append(QFileInfo(QString::fromLocal8Bit(file)).absoluteFilePath());
  }
  Rewatch();
  TakeCurrentState();
}

void RebuildWatcher::TakeCurrentState() {
  reported_ = CurrentState();
  seen_ = reported_;
}

QStringList RebuildWatcher::WatchedPaths() const {
  return watcher_.files() + watcher_.directories();
}

std::vector<RebuildWatcher::FileState> RebuildWatcher::CurrentState() const {
  std::vector<FileState> state;
  for (const QString& file : files_) {
    const QFileInfo info(file);
    if (info.exists()) {
      state.push_back({true, info.size(), info.lastModified()});
    } else {
      // A missing file keeps its slot, so states compare file by file and a deletion counts as a
      // change.
      state.push_back({});
    }
  }
  return state;
}

void RebuildWatcher::Rewatch() {
  const QStringList watchedFiles = watcher_.files();
  const QStringList watchedFolders = watcher_.directories();
  for (const QString& file : files_) {
    // The folder tells of a file that appears again after it was deleted.
    const QString folder = QFileInfo(file).absolutePath();
    if (!watchedFolders.contains(folder) && QFileInfo(folder).isDir()) watcher_.addPath(folder);
    if (!watchedFiles.contains(file) && QFileInfo::exists(file)) watcher_.addPath(file);
  }
}

void RebuildWatcher::Changed() {
  Rewatch();
  const std::vector<FileState> now = CurrentState();
  // Another file of the folder changed: nothing to do unless a build is already under way.
  if (now == reported_ && !settle_.isActive()) return;
  seen_ = now;
  // Restarting moves the deadline: notices at 0 and 200 ms let the timer fire at 500 ms.
  settle_.start();
}

void RebuildWatcher::Settled() {
  Rewatch();
  const std::vector<FileState> now = CurrentState();
  if (now != seen_) {
    // Still being written.
    seen_ = now;
    settle_.start();
    return;
  }
  if (now == reported_) return;
  // Stored before the signal, so a directly connected slot that calls TakeCurrentState has the
  // last word.
  reported_ = now;
  emit Rebuilt();
}

}  // namespace vantrel::ui
