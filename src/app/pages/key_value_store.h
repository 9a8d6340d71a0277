// The pages' key-value store: one JSON object in a file of the application data folder, written
// whole (temporary file, then rename, mode 600) 300 ms after the last change.
#pragma once

#include "core/json.h"
#include "core/result.h"
#include "platform/scheduler.h"

#include <chrono>
#include <optional>
#include <string>

namespace mochi {

inline constexpr std::chrono::milliseconds kStoreWriteDelay{300};

class KeyValueStore {
  public:
    KeyValueStore(std::string path, Scheduler& scheduler);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Reads the file again; a missing or unreadable file gives an empty store.
    void reload();
    std::optional<Json> get(const std::string& key) const;
    void set(const std::string& key, Json value);
    bool remove(const std::string& key);
    void clear();
    const Json& entries() const { return m_entries; }
    // Writes now, cancelling the waiting write.
    Result<void> save();
    const std::string& path() const { return m_path; }

  private:
    void changed();

    std::string m_path;
    Scheduler& m_scheduler;
    Json m_entries = Json::object();
    std::optional<Scheduler::TimerId> m_pending;
};

} // namespace mochi
