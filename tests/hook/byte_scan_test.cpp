#include "hook/byte_scan.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using SkipPlain = const char* (*)(const char*, const char*);

struct Path {
    const char* name;
    SkipPlain skip;
    std::uint64_t (*tail_ends)(const unsigned char*);
};
const Path kPaths[] = {
    {"words", mochi::skip_plain_words, mochi::WordBytes::title_tail_ends},
    {"wide", mochi::skip_plain, mochi::WideBytes::title_tail_ends},
};

// Ordinary string bytes, multi-byte characters and DEL included, around one byte that ends the run,
// at every offset of a few blocks; the run must stop exactly there.
TEST(ByteScan, PlainRunStopsAtTheFirstSpecialByte) {
    const std::string filler = "a \x7F\xEB\xAA\xA8/\xFF";
    std::string plain;
    while (plain.size() < 150)
        plain += filler;
    for (const auto& path : kPaths) {
        EXPECT_EQ(path.skip(plain.data(), plain.data() + plain.size()), plain.data() + plain.size())
            << path.name;
        for (char stop : {'"', '\\', '\0', '\n', '\x1F'})
            for (std::size_t at = 0; at < plain.size(); ++at) {
                std::string text = plain;
                text[at] = stop;
                text[plain.size() - 1] = '"'; // a later stop must not win
                const char* end = text.data() + text.size();
                EXPECT_EQ(path.skip(text.data(), end) - text.data(), static_cast<long>(at))
                    << path.name << " stop " << int(stop) << " at " << at;
                // A window that ends before the stop runs to its end.
                EXPECT_EQ(path.skip(text.data(), text.data() + at), text.data() + at)
                    << path.name << " " << at;
            }
    }
}

// Bit i is set exactly where a '-' stands six bytes before p[i] with a 't' after it, including the
// bytes before the block.
TEST(ByteScan, TitleTailEndsEverywhere) {
    for (const auto& path : kPaths)
        for (int at = -6; at < 58; ++at) {
            unsigned char bytes[16 + 64] = {};
            unsigned char* p = bytes + 16;
            for (int i = -16; i < 64; ++i)
                p[i] = (i + 100) % 3 == 0 ? '-' : 'i'; // dashes alone never count
            p[at] = '-';
            p[at + 1] = 't';
            EXPECT_EQ(path.tail_ends(p), std::uint64_t{1} << (at + 6)) << path.name << " at " << at;
        }
}

} // namespace
