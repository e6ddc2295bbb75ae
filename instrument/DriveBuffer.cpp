/*
 * Takes a drive's transfer buffer from the ASPI manager and gives it back. The caller must keep
 * the request that AcquireTransferBuffer filled in, because ReleaseTransferBuffer hands the same
 * one to the manager.
 */
#include "DriveBuffer.h"

#include "AspiEntryPoints.h"
#include "framework/MessageBox.h"

namespace rvk {

uint8_t* AcquireTransferBuffer(ASPI32BUFF& request) {
    request = ASPI32BUFF{};
    request.AB_BufLen = kTransferBufferSize;
    request.AB_ZeroFill = 1;
    request.AB_Reserved = 0;
    if (!AspiGetBuffer(&request) || !request.AB_BufPointer) {
        request.AB_BufPointer = nullptr;
        rvk::framework::AfxMessageBox("Cannot allocate memory");
        return nullptr;
    }
    return request.AB_BufPointer;
}

void ReleaseTransferBuffer(ASPI32BUFF& request, uint8_t*& buffer) {
    if (!buffer) return; // never had one: nothing to give back
    request.AB_ZeroFill = 0;
    if (!AspiFreeBuffer(&request)) rvk::framework::AfxMessageBox("Cannot free ASPI buffer");
    // Cleared even when the free failed, so a second call does nothing.
    buffer = nullptr;
}

} // namespace rvk
