/*
 * Runs one SCSI command through the SG_IO ioctl and returns the kernel's raw status fields for
 * others to interpret. Execute first gets the descriptor, which is opened on demand and then
 * shared by later commands until the destructor closes it. A failure to open and a failure of the
 * ioctl both come back as a nonzero error in the outcome.
 */
#include "SgioLink.h"

#include <cerrno>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rvk::aspi::sgio {

SgioLink::SgioLink(std::string path) : m_path(std::move(path)) {}

SgioLink::~SgioLink() {
    if (m_fd >= 0) close(m_fd);
}

// The mutex covers only the opening; the ioctl runs without it. After a failure m_fd stays
// negative, so the next command tries again.
int SgioLink::Descriptor(SgioOutcome& outcome) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0) {
        // Non-blocking so that a drive without a disc opens; writable when allowed, because the
        // kernel passes writing commands only on a writable descriptor.
        m_fd = open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // Any failure of the first open leads here, and the error reported is that of this second
        // try.
        if (m_fd < 0) m_fd = open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            // Zero in error means that SG_IO ran, so a failure must never leave it zero.
            outcome.error = errno ? errno : EIO;
            outcome.openFailed = true;
        }
    }
    return m_fd;
}

SgioOutcome SgioLink::Execute(ScsiCommand& command) {
    SgioOutcome outcome;
    int fd = Descriptor(outcome);
    if (fd < 0) return outcome;

    sg_io_hdr_t io{};
    io.interface_id = 'S';
    switch (command.direction) {
    case DataDirection::None:
        io.dxfer_direction = SG_DXFER_NONE;
        break;
    case DataDirection::In:
        io.dxfer_direction = SG_DXFER_FROM_DEV;
        break;
    case DataDirection::Out:
        io.dxfer_direction = SG_DXFER_TO_DEV;
        break;
    }
    io.cmd_len = command.cdbLen;
    io.cmdp = command.cdb;
    io.dxfer_len = command.dataLen;
    io.dxferp = command.dataLen ? command.data.get() : nullptr;
    io.mx_sb_len = sizeof command.sense;
    io.sbp = command.sense;
    io.timeout = command.timeoutMs;

    if (ioctl(fd, SG_IO, &io) < 0) {
        outcome.error = errno ? errno : EIO;
        return outcome;
    }
    outcome.status = io.status;
    outcome.maskedStatus = io.masked_status;
    outcome.hostStatus = io.host_status;
    outcome.driverStatus = io.driver_status;
    outcome.dxferLen = command.dataLen;
    // Bytes not moved: 2048 offered with 48 left over means 2000 arrived.
    outcome.resid = io.resid;
    outcome.senseWritten = io.sb_len_wr;
    return outcome;
}

} // namespace rvk::aspi::sgio
