#pragma once
// The disc signature a validating test computes as it reads: the read worker hands it every
// read's sectors and closes it at the end of the reading. The signature dialog's hidden
// engine is one (TestShaDialog).
#include <cstdint>

namespace rvk::measure {

class TestSignature {
public:
    virtual ~TestSignature() = default;
    // Sectors just read into data: 588 words each on CD, 512 on DVD.
    virtual void HashTestSectors(const uint8_t* data, uint32_t sectors) = 0;
    // Closes the digest and gives the document's VerifyStatus: 2 when the expected signature
    // is the digest exactly, 3 when not, 4 for an aborted test, 0 when nothing was hashed
    // (QuickScan).
    virtual uint32_t CloseTestDigest(bool aborted, bool quickScan) = 0;
};

} // namespace rvk::measure
