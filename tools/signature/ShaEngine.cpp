/*
 * Hashes a stream of 32-bit big-endian words with the SHA-1 compression, 16 words to a block. A
 * ShaJob carries the input pointer and the counters, while its ShaEngine holds the chaining words
 * H and the block buffer W. A run calls BeginDigest once, then ShaUpdate for each piece of data,
 * then ShaFinal, and FormatDigest turns H into text. Each block goes either through the
 * processor's SHA instructions or through portable rounds, chosen at run time; both leave the same
 * H.
 */
#include "ShaEngine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace rvk::tools {

namespace {

// Bit by bit, x picks y where it is 1 and z where it is 0.
constexpr uint32_t Ch(uint32_t x, uint32_t y, uint32_t z) {
    return (x & y) | (~x & z);
}
constexpr uint32_t Parity(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}
constexpr uint32_t Maj(uint32_t x, uint32_t y, uint32_t z) {
    return (x & y) | (x & z) | (y & z);
}

// n must lie from 1 to 31: with 0 the right shift would be by 32, which is undefined. The callers
// use 1, 5 and 30.
constexpr uint32_t Rotl(uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

constexpr uint32_t kK0 = 0x5A827999, kK1 = 0x6ED9EBA1, kK2 = 0x8F1BBCDC, kK3 = 0xCA62C1D6;

// Built from single bytes, so neither the host's byte order nor the pointer's alignment matters:
// 01 02 03 04 gives 0x01020304.
inline uint32_t LoadBigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Words from bytes into W[at..at + count - 1].
inline void LoadWords(ShaEngine& engine, uint32_t at, const uint8_t* data, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        engine.W[at + i] = LoadBigEndian(data + 4 * i);
}

template <typename F> constexpr std::array<F, 80> ByTwenties(F a, F b, F c, F d) {
    std::array<F, 80> table{};
    // Round 19 still takes a, round 20 is the first with b, and round 60 the first with d.
    for (int t = 0; t < 80; ++t)
        table[t] = t < 20 ? a : t < 40 ? b : t < 60 ? c : d;
    return table;
}

// The twenty rounds of one function, the function known at compile time so that it is
// inlined; the words live in locals, since the schedule's stores could alias them otherwise.
template <uint32_t (*F)(uint32_t, uint32_t, uint32_t), uint32_t K>
inline void Rounds(const uint32_t* w, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                   uint32_t& e) {
    for (int t = 0; t < 20; t += 5) {
        // The new leading word is built in e, which acts as a in the next round. After five such
        // renamings each name has its own role again, hence the step of 5.
        e += Rotl(a, 5) + F(b, c, d) + w[t] + K;
        b = Rotl(b, 30);
        d += Rotl(e, 5) + F(a, b, c) + w[t + 1] + K;
        a = Rotl(a, 30);
        c += Rotl(d, 5) + F(e, a, b) + w[t + 2] + K;
        e = Rotl(e, 30);
        b += Rotl(c, 5) + F(d, e, a) + w[t + 3] + K;
        d = Rotl(d, 30);
        a += Rotl(b, 5) + F(c, d, e) + w[t + 4] + K;
        c = Rotl(c, 30);
    }
}

#if defined(__x86_64__)
// The processor's SHA-1 instructions, four rounds per instruction: the same compression,
// several times faster than the rounds in C. Block g of four words is load(g).
template <typename Load>
__attribute__((target("sha,sse4.1"))) inline void
CompressWithShaInstructions(std::array<uint32_t, 5>& h, Load load) {
    // 0x1B reverses the four lanes, since the SHA instructions expect a in the highest one; h is
    // reversed back when stored.
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h.data())), 0x1B);
    __m128i e0 = _mm_set_epi32(int(h[4]), 0, 0, 0);
    const __m128i abcdSave = abcd, e0Save = e0;
    __m128i m[4] = {load(0), load(1), load(2), load(3)};
    __m128i e1;
    // The first group adds e as it is. Later groups get theirs from sha1nexte, which rotates the a
    // of four rounds earlier.
    e0 = _mm_add_epi32(e0, m[0]);
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
#pragma GCC unroll 20
    // Group g does rounds 4g to 4g + 3. m is a ring of the last four message blocks, and a new
    // block takes three steps: block 4 (words 16 to 19) gets msg1 at g = 1, the xor at g = 2 and
    // msg2 at g = 3, just in time for g = 4. The bounds on g stop each step once block 19 is
    // served.
    for (int g = 1; g < 20; ++g) {
        __m128i& next = (g & 1) ? e1 : e0;
        __m128i& other = (g & 1) ? e0 : e1;
        next = _mm_sha1nexte_epu32(next, m[g & 3]);
        other = abcd;
        if (g >= 3 && g <= 18) m[(g + 1) & 3] = _mm_sha1msg2_epu32(m[(g + 1) & 3], m[g & 3]);
        // The function selector must be a compile-time constant, so each value has its own call. g
        // = 4 covers rounds 16 to 19 and gives 0; g = 5 starts at round 20 and gives 1.
        switch (g / 5) {
        case 0:
            abcd = _mm_sha1rnds4_epu32(abcd, next, 0);
            break;
        case 1:
            abcd = _mm_sha1rnds4_epu32(abcd, next, 1);
            break;
        case 2:
            abcd = _mm_sha1rnds4_epu32(abcd, next, 2);
            break;
        default:
            abcd = _mm_sha1rnds4_epu32(abcd, next, 3);
            break;
        }
        if (g <= 16) m[(g + 3) & 3] = _mm_sha1msg1_epu32(m[(g + 3) & 3], m[g & 3]);
        if (g >= 2 && g <= 17) m[(g + 2) & 3] = _mm_xor_si128(m[(g + 2) & 3], m[g & 3]);
    }
    // e0 holds abcd from before the last group, so this yields the final e and adds the saved one
    // in a single step.
    e0 = _mm_sha1nexte_epu32(e0, e0Save);
    abcd = _mm_add_epi32(abcd, abcdSave);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h.data()), _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

__attribute__((target("sha,sse4.1"))) void CompressWords(std::array<uint32_t, 5>& h,
                                                         const uint32_t* w) {
    CompressWithShaInstructions(
        h, [w](int g) __attribute__((target("sha,sse4.1"))) {
            return _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 4 * g)),
                                     0x1B);
        });
}

__attribute__((target("sha,sse4.1"))) void CompressBytes(std::array<uint32_t, 5>& h,
                                                         const uint8_t* data) {
    // Reversing all 16 bytes does two jobs at once: it turns big-endian bytes into words and puts
    // the first word in the highest lane.
    const __m128i swap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    CompressWithShaInstructions(
        h, [ data, swap ](int g) __attribute__((target("sha,sse4.1"))) {
            return _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), swap);
        });
}

// Both features are needed, as the functions above are compiled for both; the answer is looked up
// once and kept.
bool HasShaInstructions() {
    static const bool has = __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1");
    return has;
}
#else
// Empty bodies only let the callers compile: HasShaInstructions is false here, so they are not
// reached.
void CompressWords(std::array<uint32_t, 5>&, const uint32_t*) {}
void CompressBytes(std::array<uint32_t, 5>&, const uint8_t*) {}
bool HasShaInstructions() {
    return false;
}
#endif

// Switched by tests and the benchmark; read by every run's worker.
std::atomic<bool> g_accelerated{true};

// Relaxed order is enough, because the flag guards no other data and a switch between two blocks
// does not change the digest.
bool UseShaInstructions() {
    return g_accelerated.load(std::memory_order_relaxed) && HasShaInstructions();
}

} // namespace

const std::array<ShaEngine::RoundFunction, 80> ShaEngine::RoundFunctions =
    ByTwenties<RoundFunction>(Ch, Parity, Maj, Parity);
const std::array<uint32_t, 80> ShaEngine::RoundConstants = ByTwenties(kK0, kK1, kK2, kK3);

void ShaEngine::InitDigest() {
    H = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    W.fill(0);
}

// The setting holds for the whole process. The result tells whether the instructions will really
// be used: allowing them on a processor without them still gives false.
bool ShaEngine::AllowShaInstructions(bool allow) {
    g_accelerated.store(allow, std::memory_order_relaxed);
    return UseShaInstructions();
}

// Expects the block in W[0..15] and adds its result into H. Only the portable path also fills
// W[16..79] and A to E.
void ShaEngine::Transform() {
    if (UseShaInstructions()) {
        CompressWords(H, W.data());
        return;
    }
    uint32_t w[80];
    std::copy(W.begin(), W.begin() + 16, w);
    for (int t = 16; t < 80; ++t)
        w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4];
    // The four groups of twenty rounds of the tables above. Five rounds renamed in turn stand
    // for the shifts of the working words (temp into A, A into B, ...).
    Rounds<Ch, kK0>(w, a, b, c, d, e);
    Rounds<Parity, kK1>(w + 20, a, b, c, d, e);
    Rounds<Maj, kK2>(w + 40, a, b, c, d, e);
    Rounds<Parity, kK3>(w + 60, a, b, c, d, e);
    std::copy(w + 16, w + 80, W.begin() + 16);
    A = a, B = b, C = c, D = d, E = e;
    H[0] += a, H[1] += b, H[2] += c, H[3] += d, H[4] += e;
}

std::string ShaEngine::FormatDigest() const {
    // Plain C formatting: %X has no locale-dependent form, so the stored text is the same
    // whatever the program's locale.
    char text[41];
    // Five words of at most eight digits and the terminator fit the 41 bytes exactly.
    std::snprintf(text, sizeof text, "%X%X%X%X%X", static_cast<unsigned>(H[0]),
                  static_cast<unsigned>(H[1]), static_cast<unsigned>(H[2]),
                  static_cast<unsigned>(H[3]), static_cast<unsigned>(H[4]));
    return text;
}

// job.engine must be set beforehand. data and wordCount are cleared too, so the caller sets both
// before each ShaUpdate.
void BeginDigest(ShaJob& job) {
    job.pendingWords = 0;
    job.bitCount = 0;
    job.wordCount = 0;
    job.data = nullptr;
    job.abort = 0;
    job.completed = 0;
    job.engine->InitDigest();
}

// Consumes wordCount words from data and keeps an incomplete block in W for the next call. A read
// of 25 CD sectors is 14700 words: 918 blocks and 12 words pending. The next such read first gives
// 4 words to complete that block, and its other 14696 make 918 blocks and leave 8. On return
// wordCount is the pending count, not the caller's value.
void ShaUpdate(ShaJob& job) {
    ShaEngine& engine = *job.engine;
    if (job.pendingWords != 0) {
        uint32_t n = std::min(16 - job.pendingWords, job.wordCount);
        LoadWords(engine, job.pendingWords, job.data, n);
        job.bitCount += 32ull * n;
        job.data += 4 * n;
        job.wordCount -= n;
        job.pendingWords += n;
        if (job.pendingWords < 16) {
            // Too few words to complete the block: they stay pending.
            job.wordCount = job.pendingWords;
            return;
        }
        job.pendingWords = 0;
        engine.Transform();
    }
    while (job.wordCount > 15) {
        // The instruction path reads the input directly and leaves W untouched, which is fine
        // because the tail is loaded into W only after this loop.
        if (UseShaInstructions())
            CompressBytes(engine.H, job.data);
        else
            LoadWords(engine, 0, job.data, 16), engine.Transform();
        job.bitCount += 512;
        job.wordCount -= 16;
        job.data += 64;
    }
    LoadWords(engine, 0, job.data, job.wordCount);
    // The pending words are counted here already, so neither the next update nor ShaFinal may
    // count them again.
    job.bitCount += 32ull * job.wordCount;
    job.data += 4 * job.wordCount;
    job.pendingWords = job.wordCount;
}

void ShaFinal(ShaJob& job) {
    ShaEngine& engine = *job.engine;
    // The words the block really holds: after an update wordCount equals them, and before any
    // update only pendingWords has a value the run set.
    uint32_t r = job.pendingWords;
    if (r == 0) {
        engine.W[0] = 0x80000000;
        std::fill(engine.W.begin() + 1, engine.W.begin() + 14, 0);
    } else if (r <= 13) {
        std::fill(engine.W.begin() + r, engine.W.begin() + 14, 0);
    } else {
        std::fill(engine.W.begin(), engine.W.begin() + 14, 0);
    }
    // The length in bits goes in as 64 bits, high word first; W[14] becomes non-zero from 512 MiB
    // of input on.
    engine.W[14] = static_cast<uint32_t>(job.bitCount >> 32);
    engine.W[15] = static_cast<uint32_t>(job.bitCount);
    engine.Transform();
}

} // namespace rvk::tools
