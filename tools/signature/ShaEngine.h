#pragma once
// The digest of a disc signature: the SHA-1 compression over the disc's sectors read as
// big-endian words, closed by this program's own final block, and its text form. Signatures
// are stored in test files and typed by operators, so both are part of the signature format.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

class CRVKDevice;
class CRVKDoc;

namespace rvk::tools {

class ShaEngine {
public:
    using RoundFunction = uint32_t (*)(uint32_t x, uint32_t y, uint32_t z);

    // The round function and constant of each of the 80 rounds (Ch, Parity, Maj, Parity by
    // twenties).
    static const std::array<RoundFunction, 80> RoundFunctions;
    static const std::array<uint32_t, 80> RoundConstants;

    // The SHA-1 initial chaining words and a cleared schedule; a job's counters are not
    // touched (BeginDigest resets both).
    void InitDigest();
    // One compression of W[0..15] into H.
    void Transform();
    // H0..H4 in upper-case hexadecimal without leading zeros, no separator: 5 to 40
    // characters.
    std::string FormatDigest() const;

    // Whether the processor's SHA-1 instructions are used where it has them (the default);
    // the portable rounds give the same digest. Gives whether they are now used. With them,
    // Transform leaves W[16..79] and A..E unset and whole blocks of an update skip W.
    static bool AllowShaInstructions(bool allow);

    std::array<uint32_t, 5> H{};                // chaining words H0..H4
    uint32_t A = 0, B = 0, C = 0, D = 0, E = 0; // working words
    std::array<uint32_t, 80> W{}; // message schedule; W[0..15] is the block being filled
};

// What the party that runs a signature and the code that feeds and closes the digest share.
// Only the party that feeds the digest touches its words and counters; abort may be set from
// any thread.
struct ShaJob {
    CRVKDevice* device = nullptr; // the analyzer drive
    ShaEngine* engine = nullptr;
    CRVKDoc* document = nullptr;
    uint32_t pendingWords = 0;     // words held in the block since the last compression, 0..15
    uint64_t bitCount = 0;         // bits given so far, pending words included
    uint32_t totalSectors = 0;     // sectors of the disc, for the progress
    uint32_t wordCount = 0;        // words to hash in the next update; after it, pendingWords
    const uint8_t* data = nullptr; // the words of the next update
    std::atomic<uint32_t> abort{0};
    uint32_t completed = 0;
    uint32_t create = 0;
};

// The start of every run: the counters, data and flags of the job cleared (totalSectors and
// create are the run's to set) and the engine's InitDigest, so that no run closes words
// left from an earlier one.
void BeginDigest(ShaJob& job);

// Hashes job.wordCount big-endian words from job.data. When words are pending, the update
// must give at least the words that complete the block (whole sectors always do).
void ShaUpdate(ShaJob& job);

// Closes the digest into the engine's H. With no word pending this is standard SHA-1 of the
// bytes given; 1 to 13 pending words are hashed followed by zero words and no end marker;
// 14 or 15 pending words are dropped. The bit count ends every final block.
void ShaFinal(ShaJob& job);

} // namespace rvk::tools
