#include "agents/executable_path.h"

#include <cstdint>

namespace mochi {

std::string path_text(std::string_view path) {
    // Replaces each maximal invalid subpart by one U+FFFD, as Unicode recommends.
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(path.size());
    std::size_t at = 0;
    while (at < path.size()) {
        const auto lead = static_cast<unsigned char>(path[at]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++at;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        std::size_t good = 1; // bytes of this sequence that are valid so far
        while (length > 0 && good < length && at + good < path.size()) {
            const auto next = static_cast<unsigned char>(path[at + good]);
            const bool fits = good == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
            if (!fits) break;
            ++good;
        }
        if (length > 0 && good == length)
            out.append(path.substr(at, length));
        else
            out.append(kReplacement);
        at += good;
    }
    return out;
}

} // namespace mochi
