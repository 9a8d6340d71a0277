// The relay's byte searches over big inputs, wide where the machine allows and a word at a time
// elsewhere: the end of a run of ordinary string bytes in JSON, and where a title token may end in
// a transcript.
#pragma once

#include "core/utf8_check.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mochi {

// True for the bytes that end a run of ordinary bytes inside a JSON string.
inline bool ends_plain_run(unsigned char c) {
    return c == '"' || c == '\\' || c < 0x20;
}

namespace detail {
constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
// The high bit of each byte of `v` that is zero (exact for the lowest such byte, which is all the
// callers use).
constexpr std::uint64_t zero_bytes(std::uint64_t v) {
    return (v - kOnes) & ~v & kHighs;
}
} // namespace detail

// The first byte in [p, end) that ends a run of ordinary string bytes, or `end`.
inline const char* skip_plain_words(const char* p, const char* end) {
    using namespace detail;
    while (end - p >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        // A byte below 0x20 is one whose top three bits are clear.
        std::uint64_t hit =
            zero_bytes(v ^ (kOnes * '"')) | zero_bytes(v ^ (kOnes * '\\')) | zero_bytes(v & (kOnes * 0xE0));
        if (hit) break;
        p += 8;
    }
    while (p < end && !ends_plain_run(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Bit i is set when the bytes 6 and 5 before p[i] are '-' and 't': where the common tail of the two
// title tokens, -title", may end. Reads p[-6] to p[63]. The words path looks for the dash alone.
inline std::uint64_t title_tail_ends_words(const unsigned char* p) {
    using namespace detail;
    std::uint64_t bits = 0;
    for (int at = 0; at < 64; at += 8) {
        std::uint64_t v;
        std::memcpy(&v, p + at - 6, 8);
        if (!zero_bytes(v ^ (kOnes * '-'))) continue;
        for (int i = at; i < at + 8; ++i)
            if (p[i - 6] == '-' && p[i - 5] == 't') bits |= std::uint64_t{1} << i;
    }
    return bits;
}

#if defined(__SSE2__)
inline const char* skip_plain_sse2(const char* p, const char* end) {
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'),
                  top3 = _mm_set1_epi8(static_cast<char>(0xE0)), zero = _mm_setzero_si128();
    auto stops = [&](const char* at) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                            _mm_cmpeq_epi8(_mm_and_si128(x, top3), zero));
    };
    while (end - p >= 64) {
        __m128i any =
            _mm_or_si128(_mm_or_si128(stops(p), stops(p + 16)), _mm_or_si128(stops(p + 32), stops(p + 48)));
        if (_mm_movemask_epi8(any) != 0) break;
        p += 64;
    }
    while (end - p >= 16) {
        int mask = _mm_movemask_epi8(stops(p));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
    while (p < end && !ends_plain_run(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

inline std::uint64_t title_tail_ends_sse2(const unsigned char* p) {
    const __m128i dash = _mm_set1_epi8('-'), t = _mm_set1_epi8('t');
    auto hits = [&](int at) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at - 6));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at - 5));
        return _mm_and_si128(_mm_cmpeq_epi8(a, dash), _mm_cmpeq_epi8(b, t));
    };
    __m128i h0 = hits(0), h1 = hits(16), h2 = hits(32), h3 = hits(48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3))) == 0) return 0;
    auto bits = [](__m128i h) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(h)));
    };
    return bits(h0) | bits(h1) << 16 | bits(h2) << 32 | bits(h3) << 48;
}

inline const char* skip_plain(const char* p, const char* end) {
    return skip_plain_sse2(p, end);
}
#else
inline const char* skip_plain(const char* p, const char* end) {
    return skip_plain_words(p, end);
}
#endif

// The two ways through a transcript: the portable one, and the widest the machine has.
struct WordBytes {
    using Utf8 = Utf8Words;
    static std::uint64_t title_tail_ends(const unsigned char* p) { return title_tail_ends_words(p); }
};
#if defined(__SSE2__)
struct WideBytes {
    using Utf8 = Utf8Sse2;
    static std::uint64_t title_tail_ends(const unsigned char* p) { return title_tail_ends_sse2(p); }
};
#else
using WideBytes = WordBytes;
#endif

} // namespace mochi
