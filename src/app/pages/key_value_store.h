// The pages' key-value store: one JSON object in a file of the application data folder, written
// whole (temporary file, then rename, mode 600) 300 ms after the last change.
#pragma once

#include "core/json.h"
#include "core/result.h"
#include "platform/scheduler.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace mochi {

inline constexpr std::chrono::milliseconds kStoreWriteDelay{300};
// One value's stored text, and the whole file: a page cannot make the file that is rewritten
// after every change, and read back at every start, grow without bound.
inline constexpr std::size_t kMaxStoreValueBytes = 1 << 20;
inline constexpr std::size_t kMaxStoreFileBytes = 16 << 20;
// Reading allows for the indentation that nesting a value in the file adds to its own text.
inline constexpr std::size_t kMaxStoreReadBytes = 2 * kMaxStoreFileBytes;

class KeyValueStore {
  public:
    KeyValueStore(std::string path, Scheduler& scheduler);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Reads the file again. A missing or empty file gives an empty store; so does one that cannot
    // be read or parsed (garbage, too large, too deep, not an object, not a regular file), and
    // that one is moved aside to "<name>.bad-<time>" before the store first writes its place.
    void reload();
    std::optional<Json> get(const std::string& key) const;
    // Refuses a value whose stored text would pass kMaxStoreValueBytes, or a file kMaxStoreFileBytes.
    Result<void> set(const std::string& key, Json value);
    bool remove(const std::string& key);
    void clear();
    const Json& entries() const { return m_entries; }
    // Writes now, cancelling the waiting write.
    Result<void> save();
    // The failure of the last delayed write, reported once; the values stay in memory and are
    // written again on the next change.
    Result<void> take_failure();
    const std::string& path() const { return m_path; }

  private:
    void changed();
    Result<void> write();

    std::string m_path;
    Scheduler& m_scheduler;
    Json m_entries = Json::object();
    std::optional<Scheduler::TimerId> m_pending;
    std::optional<std::string> m_failure;
    bool m_keep_unreadable = false; // the file at m_path could not be loaded: keep it before writing
};

} // namespace mochi
