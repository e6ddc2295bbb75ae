#pragma once
// A document's file as a stream of bytes: a load archive over the whole file read, a store
// archive that collects what is written until the save puts it in place. Little-endian words
// and floats; raw reads return how much the file still held. The first failure stays (a short
// word, or a refusal of the document's own), so that the open or save fails as a whole.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rvk::framework {

class CArchive {
public:
    enum Mode { load, store };
    enum Error {
        none,
        endOfFile, // a word or block the file does not hold: "Unexpected file format."
        refused,   // the document refused the file or the store and said why itself
    };

    // A load archive over the file's bytes, or an empty store archive.
    CArchive(Mode mode, std::string filePath, std::vector<uint8_t> bytes = {});

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    const std::string& GetFilePath() const { return m_filePath; }

    // Up to n bytes into out; the count read.
    size_t Read(void* out, size_t n);
    // What the file holds from here to its end, all taken.
    std::span<const uint8_t> ReadRest();
    // A short word sets endOfFile and reads as 0.
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    float ReadFloat();

    void Write(const void* data, size_t n);
    void WriteU8(uint8_t v) { Write(&v, 1); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteFloat(float v);
    // The bytes a store has written.
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

    // The first failure is kept.
    void Fail(Error error);
    Error GetError() const { return m_error; }
    bool Failed() const { return m_error != none; }

private:
    bool Fixed(void* out, size_t n);

    Mode m_mode;
    std::string m_filePath;
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
    Error m_error = none;
};

} // namespace rvk::framework
