// Shared helpers of the senses tests: a temporary home and an event sink that records.
#pragma once

#include "app/pages/host_events.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mochi::test {

// A fresh HOME and XDG_DATA_HOME for one test, removed afterwards; MOCHI_DEBUG_DIR is unset.
class TemporaryHome {
  public:
    TemporaryHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mochi-home-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
        ::setenv("HOME", m_path.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_path / "data").c_str(), 1);
        ::unsetenv("MOCHI_DEBUG_DIR");
    }
    ~TemporaryHome() {
        ::unsetenv("MOCHI_DEBUG_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

struct RecordedEvent {
    std::string name;
    Json payload;
};

class RecordingEvents final : public HostEvents {
  public:
    void emit_to_pet(std::string_view event, Json payload) override {
        std::lock_guard lock(m_mutex);
        m_events.push_back({std::string(event), std::move(payload)});
        m_changed.notify_all();
    }
    // Waits until at least `count` events were recorded; the events so far either way.
    std::vector<RecordedEvent> wait_for(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [&] { return m_events.size() >= count; });
        return m_events;
    }
    std::vector<RecordedEvent> events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<RecordedEvent> m_events;
};

} // namespace mochi::test
