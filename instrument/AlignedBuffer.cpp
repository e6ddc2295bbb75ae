#include "AlignedBuffer.h"

#include <cstddef>
#include <new>

AlignedBuffer::AlignedBuffer(uint16_t size) {
    // new[] returns storage aligned for any type, so 4 bytes in is 4-byte aligned.
    m_pBlock = new (std::nothrow) uint8_t[size_t(size) + 4]();
    if (m_pBlock) m_pData = m_pBlock + 4;
}

void AlignedBuffer::Free() {
    delete[] m_pBlock;
    m_pBlock = nullptr;
    m_pData = nullptr;
}
