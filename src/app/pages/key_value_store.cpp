#include "app/pages/key_value_store.h"

#include "core/file_io.h"
#include "core/utf8.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace mochi {

namespace {

std::string file_name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "<path>.bad-20261215-093012", local time; a second file in the same second gets "-2" and so on.
std::string bad_copy_name(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = path + ".bad-" + stamp;
    for (int n = 2; ::access(name.c_str(), F_OK) == 0 && n < 100; ++n)
        name = path + ".bad-" + stamp + "-" + std::to_string(n);
    return name;
}

// The text a value takes in the file, as the file is written.
std::size_t stored_size(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace).size();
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
    m_keep_unreadable = false;
    // The file is ours: a link planted at its place is not followed, and a pipe or device there
    // is refused at once instead of blocking the page's first call.
    auto text = read_file(m_path, Links::Refuse, kMaxStoreReadBytes);
    if (!text) {
        m_keep_unreadable = text.error() != system_error_text(ENOENT);
        return;
    }
    if (!has_visible_char(*text)) return;
    auto parsed = parse_json(*text);
    if (parsed && parsed->is_object())
        m_entries = std::move(*parsed);
    else
        m_keep_unreadable = true;
}

std::optional<Json> KeyValueStore::get(const std::string& key) const {
    auto found = m_entries.find(key);
    if (found == m_entries.end()) return std::nullopt;
    return *found;
}

Result<void> KeyValueStore::set(const std::string& key, Json value) {
    const std::size_t size = stored_size(value);
    if (size > kMaxStoreValueBytes) return failure("값이 1 MiB 를 넘는다");
    const auto found = m_entries.find(key);
    const std::size_t replaced = found == m_entries.end() ? 0 : stored_size(*found);
    if (size > replaced && stored_size(m_entries) - replaced + size + key.size() > kMaxStoreFileBytes)
        return failure("저장소가 16 MiB 를 넘는다");
    m_entries[key] = std::move(value);
    changed();
    return {};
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
        if (auto written = write(); !written) m_failure = std::move(written.error());
    });
}

Result<void> KeyValueStore::save() {
    if (m_pending) {
        m_scheduler.cancel(*m_pending);
        m_pending.reset();
    }
    auto written = write();
    if (written) m_failure.reset();
    return written;
}

Result<void> KeyValueStore::take_failure() {
    if (!m_failure) return {};
    std::string text = std::move(*m_failure);
    m_failure.reset();
    return failure(std::move(text));
}

Result<void> KeyValueStore::write() {
    auto fail = [this](const std::string& why) {
        return failure(file_name(m_path) + " 을 저장하지 못했다: " + why);
    };
    const auto slash = m_path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        if (auto made = make_folders(m_path.substr(0, slash)); !made) return fail(made.error());
    if (m_keep_unreadable) {
        // What could not be read may still matter to the user: it is kept, never overwritten.
        if (::rename(m_path.c_str(), bad_copy_name(m_path).c_str()) != 0 && errno != ENOENT)
            return fail(system_error_text(errno));
        m_keep_unreadable = false;
    }
    if (auto written =
            write_file_whole(m_path, m_entries.dump(2, ' ', false, Json::error_handler_t::replace), 0600);
        !written)
        return fail(written.error());
    return {};
}

} // namespace mochi
