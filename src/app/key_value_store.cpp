#include "app/key_value_store.h"

#include "core/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mochi {

Result<void> write_file_whole(const std::string& path, const std::string& data, unsigned mode) {
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        if (auto made = make_folders(path.substr(0, slash)); !made) return made;
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return failure(system_error_text(errno));
    ::fchmod(fd, mode);
    std::size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int saved = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return failure(system_error_text(saved));
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        return failure(system_error_text(saved));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        return failure(system_error_text(saved));
    }
    return {};
}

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
        (void)write_file_whole(m_path, m_entries.dump(2), 0600);
    });
}

Result<void> KeyValueStore::save() {
    if (m_pending) {
        m_scheduler.cancel(*m_pending);
        m_pending.reset();
    }
    return write_file_whole(m_path, m_entries.dump(2), 0600);
}

} // namespace mochi
