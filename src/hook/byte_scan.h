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

// The first byte in [p, end) that ends a run of ordinary string bytes, or `end`. Sets `high` when
// the run holds a byte above 0x7F, which the caller then checks as UTF-8.
inline const char* skip_plain_words(const char* p, const char* end, bool& high) {
    using namespace detail;
    std::uint64_t seen = 0;
    while (end - p >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        // A byte below 0x20 is one whose top three bits are clear.
        std::uint64_t hit =
            zero_bytes(v ^ (kOnes * '"')) | zero_bytes(v ^ (kOnes * '\\')) | zero_bytes(v & (kOnes * 0xE0));
        if (hit) break;
        seen |= v;
        p += 8;
    }
    while (p < end && !ends_plain_run(static_cast<unsigned char>(*p)))
        seen |= static_cast<unsigned char>(*p++);
    if (seen & kHighs) high = true;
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
inline const char* skip_plain_sse2(const char* p, const char* end, bool& high) {
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(' '),
                  top3 = _mm_set1_epi8(static_cast<char>(0xE0)), zero = _mm_setzero_si128();
    auto load = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    auto quote_or_backslash = [&](__m128i x) {
        return _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash));
    };
    // Compared as signed bytes, "below a space" takes in the bytes above 0x7F too: one test for
    // "nothing to look at" in the common case.
    auto stop_or_high = [&](__m128i x) {
        return _mm_or_si128(quote_or_backslash(x), _mm_cmpgt_epi8(space, x));
    };
    auto stop = [&](__m128i x) {
        return _mm_or_si128(quote_or_backslash(x), _mm_cmpeq_epi8(_mm_and_si128(x, top3), zero));
    };
    while (end - p >= 64) {
        __m128i x0 = load(p), x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
        __m128i any = _mm_or_si128(_mm_or_si128(stop_or_high(x0), stop_or_high(x1)),
                                   _mm_or_si128(stop_or_high(x2), stop_or_high(x3)));
        if (_mm_movemask_epi8(any) != 0) {
            any = _mm_or_si128(_mm_or_si128(stop(x0), stop(x1)), _mm_or_si128(stop(x2), stop(x3)));
            if (_mm_movemask_epi8(any) != 0) break;
            high = true;
        }
        p += 64;
    }
    while (end - p >= 16) {
        __m128i x = load(p);
        unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(stop(x)));
        unsigned highs = static_cast<unsigned>(_mm_movemask_epi8(x));
        if (stops != 0) {
            unsigned at = static_cast<unsigned>(__builtin_ctz(stops));
            if (highs & ((1u << at) - 1)) high = true;
            return p + at;
        }
        if (highs) high = true;
        p += 16;
    }
    return skip_plain_words(p, end, high);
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

inline const char* skip_plain(const char* p, const char* end, bool& high) {
    return skip_plain_sse2(p, end, high);
}
#else
inline const char* skip_plain(const char* p, const char* end, bool& high) {
    return skip_plain_words(p, end, high);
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
