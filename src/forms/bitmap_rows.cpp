/*
 * Converts a bitmap's packed 3-byte pixels into 32-bit words, row by row. WidenBitmapRows picks
 * one row routine for the whole image: the vector one when the processor has SSSE3, otherwise the
 * portable one. The vector routine hands its leftover pixels to the portable one, so both give the
 * same words.
 */
#include "forms/bitmap_rows.h"

#include <bit>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The target attribute and __builtin_cpu_supports used below are GCC and Clang extensions;
// elsewhere the portable loop does all the work.
#define MORL_WIDEN_WITH_SSSE3 1
#endif

namespace morl {

namespace {

// Here top is already shifted into bits 24 to 31. Bytes 10 20 30 (hex) with top 0xFF000000 become
// 0xFF302010.
void WidenRow(const std::uint8_t* source, std::uint32_t* target, std::int32_t width, std::uint32_t top) {
    std::int32_t column = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels, blue, green, red each, are three little-endian words: cut apart and
        // shifted into place they are 0xRRGGBB.
        for (; column + 4 <= width; column += 4) {
            // The bytes run B0 G0 R0 B1, G1 R1 B2 G2, R2 B3 G3 R3, so pixels 1 and 2 straddle two
            // words. The group reads exactly 12 bytes, never past the row's pixels; memcpy allows
            // any alignment.
            const std::uint8_t* group = source + 3 * column;
            std::uint32_t first;
            std::uint32_t second;
            std::uint32_t third;
            std::memcpy(&first, group, 4);
            std::memcpy(&second, group + 4, 4);
            std::memcpy(&third, group + 8, 4);
            target[column] = top | (first & 0xFFFFFFu);
            target[column + 1] = top | (first >> 24) | ((second & 0xFFFFu) << 8);
            target[column + 2] = top | (second >> 16) | ((third & 0xFFu) << 16);
            target[column + 3] = top | (third >> 8);
        }
    }
    for (; column < width; ++column) {
        const std::uint8_t* pixel = source + 3 * column;
        target[column] = top | (static_cast<std::uint32_t>(pixel[2]) << 16) | (static_cast<std::uint32_t>(pixel[1]) << 8) |
                         pixel[0];
    }
}

#ifdef MORL_WIDEN_WITH_SSSE3
// Sixteen pixels at a time, 48 bytes shuffled into four registers of four pixels each: about
// three times as fast as the words above. Every x86-64 processor since 2006 has the shuffle;
// the caller asks whether this one does.
__attribute__((target("ssse3"))) void WidenRowSsse3(const std::uint8_t* source, std::uint32_t* target,
                                                    std::int32_t width, std::uint32_t top) {
    // An index of -1 writes a zero byte, which leaves room for the top byte. Each shuffle uses the
    // low 12 bytes of its register.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i high = _mm_set1_epi32(static_cast<int>(top));
    std::int32_t column = 0;
    for (; column + 16 <= width; column += 16) {
        const std::uint8_t* group = source + 3 * column;
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 16));
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 32));
        auto* out = reinterpret_cast<__m128i*>(target + column);
        _mm_storeu_si128(out, _mm_or_si128(_mm_shuffle_epi8(first, spread), high));
        // Pixels 4 to 7 start at byte 12, 8 to 11 at byte 24 and 12 to 15 at byte 36; the shifts
        // bring each of these starts down to byte 0.
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(second, first, 12), spread), high));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(third, second, 8), spread), high));
        _mm_storeu_si128(out + 3, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(third, 4), spread), high));
    }
    // For a width of 37, two groups of 16 are done above and 5 pixels are left for this call.
    WidenRow(source + 3 * column, target + column, width - column, top);
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

}  // namespace

// The bitmap is const, so ScanLine's read-only overload is taken and ContentVersion does not move.
// Each target row must be aligned for 32-bit words and hold width of them; bytes after those are
// left as they were.
void WidenBitmapRows(const TBitmap& bitmap, void* target, std::ptrdiff_t target_stride, std::uint32_t top_byte) {
    const std::int32_t width = bitmap.Width();
    const std::int32_t height = bitmap.Height();
    const std::uint32_t top = top_byte << 24;
    auto* rows = static_cast<std::uint8_t*>(target);
#ifdef MORL_WIDEN_WITH_SSSE3
    if (HasSsse3()) {
        for (std::int32_t row = 0; row < height; ++row) {
            WidenRowSsse3(bitmap.ScanLine(row), reinterpret_cast<std::uint32_t*>(rows + row * target_stride), width, top);
        }
        return;
    }
#endif
    for (std::int32_t row = 0; row < height; ++row) {
        WidenRow(bitmap.ScanLine(row), reinterpret_cast<std::uint32_t*>(rows + row * target_stride), width, top);
    }
}

}  // namespace morl
