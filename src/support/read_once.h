#pragma once
// Values made at most once per key, for any number of threads: the first request for a key makes
// it, a request for the same key meanwhile waits for that one, and every later request gets what
// it made. A build reads each of its files through one of these, so that however many analyses
// ask for a unit, its file is opened and normalised once.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vantrel {

template <class Value>
class ReadOnce {
 public:
  using Make = std::function<Value()>;
  // Whether a value is kept for later requests: one made by a read that was stopped part way
  // says nothing about the file, and the next request reads it.
  using Keep = std::function<bool(const Value&)>;

  std::shared_ptr<const Value> Get(const std::string& key, const Make& make,
                                   const Keep& keep = {}) {
    std::shared_ptr<Slot> slot;
    {
      const std::lock_guard lock(mutex_);
      std::shared_ptr<Slot>& entry = slots_[key];
      if (!entry) entry = std::make_shared<Slot>();
      slot = entry;
    }
    // Held while the value is made: a second request for the same key waits for the first read
    // instead of opening the file again; other keys go on meanwhile.
    const std::lock_guard lock(slot->mutex);
    if (slot->value) return slot->value;
    auto value = std::make_shared<const Value>(make());
    if (!keep || keep(*value)) slot->value = value;
    return value;
  }

  // The value kept for key, if a request made one.
  std::shared_ptr<const Value> Find(const std::string& key) const {
    std::shared_ptr<Slot> slot;
    {
      const std::lock_guard lock(mutex_);
      const auto it = slots_.find(key);
      if (it == slots_.end()) return nullptr;
      slot = it->second;
    }
    const std::lock_guard lock(slot->mutex);
    return slot->value;
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<const Value> value;
  };
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Slot>> slots_;
};

}  // namespace vantrel
