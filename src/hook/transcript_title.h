// The session title a Claude transcript carries: the newest custom title, else the newest AI title.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mochi {

inline constexpr std::size_t kTranscriptLimit = 64u << 20;

// `text` is the whole transcript; text that is not valid UTF-8 has no title.
std::optional<std::string> title_from_transcript(std::string_view text);

// Reads the file (nothing when it is missing, larger than 64 MiB or not UTF-8).
std::optional<std::string> transcript_title(const std::string& path);

} // namespace mochi
