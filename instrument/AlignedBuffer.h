#pragma once
// A block with a data pointer 4 bytes in, 4-byte aligned.
#include <cstdint>

class AlignedBuffer {
public:
    explicit AlignedBuffer(uint16_t size);
    ~AlignedBuffer() { Free(); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    void Free();

    uint8_t* m_pBlock = nullptr;
    uint8_t* m_pData = nullptr;
};
