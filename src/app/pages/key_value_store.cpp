#include "app/pages/key_value_store.h"

#include "core/file_io.h"

namespace mochi {

namespace {

Result<void> write_store_file(const std::string& path, const std::string& data) {
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        if (auto made = make_folders(path.substr(0, slash)); !made) return made;
    return write_file_whole(path, data, 0600);
}

} // namespace

KeyValueStore::KeyValueStore(std::string path, Scheduler& scheduler)
    : m_path(std::move(path)), m_scheduler(scheduler) {
    reload();
}

KeyValueStore::~KeyValueStore() {
    if (m_pending) {
        m_scheduler.cancel(*m_pending);
        (void)save();
    }
}

void KeyValueStore::reload() {
    m_entries = Json::object();
    auto text = read_file(m_path);
    if (!text) return;
    Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_object()) m_entries = std::move(parsed);
}

std::optional<Json> KeyValueStore::get(const std::string& key) const {
    auto found = m_entries.find(key);
    if (found == m_entries.end()) return std::nullopt;
    return *found;
}

void KeyValueStore::set(const std::string& key, Json value) {
    m_entries[key] = std::move(value);
    changed();
}

bool KeyValueStore::remove(const std::string& key) {
    if (m_entries.erase(key) == 0) return false;
    changed();
    return true;
}

void KeyValueStore::clear() {
    m_entries = Json::object();
    changed();
}

void KeyValueStore::changed() {
    // Each change restarts the wait, so a burst of changes costs one write.
    if (m_pending) m_scheduler.cancel(*m_pending);
    m_pending = m_scheduler.after(kStoreWriteDelay, [this] {
        m_pending.reset();
        (void)write_store_file(m_path, m_entries.dump(2));
    });
}

Result<void> KeyValueStore::save() {
    if (m_pending) {
        m_scheduler.cancel(*m_pending);
        m_pending.reset();
    }
    return write_store_file(m_path, m_entries.dump(2));
}

} // namespace mochi
