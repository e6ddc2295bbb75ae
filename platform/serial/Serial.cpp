/*
 * Connects the handle-based calls to the SerialPort objects behind them. OpenPort and
 * AdoptPortDescriptor reserve the device in PortTable, create the port and add it; the other calls
 * look the handle up and pass the work on. An error code the port reports is kept in a per-thread
 * variable for GetLastPortError.
 */
#include "Serial.h"

#include "PortNaming.h"
#include "PortTable.h"
#include "SerialPort.h"

#include <cerrno>
#include <sys/stat.h>

namespace rvk::serial {

namespace {

// A call that succeeds leaves the old code in place, so it means something only after a failed or
// pending call.
thread_local uint32_t t_lastError = ERROR_SUCCESS;

// Returns false so that callers can write "call || Fail(error)": the right side runs, and the code
// is stored, only when the call failed.
bool Fail(uint32_t error) {
    t_lastError = error;
    return false;
}

// The shared pointer keeps the port object alive for the whole call, even if another thread closes
// the handle meanwhile.
std::shared_ptr<SerialPort> Lookup(PortHandle handle) {
    auto port = PortTable::Instance().Find(handle);
    if (!port) t_lastError = ERROR_INVALID_HANDLE;
    return port;
}

} // namespace

uint32_t GetLastPortError() {
    return t_lastError;
}

PortHandle OpenPort(const std::string& name) {
    std::string path = PortNaming::DevicePath(name);
    if (path.empty()) {
        Fail(ERROR_INVALID_NAME);
        return kInvalidPort;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        Fail(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return kInvalidPort;
    }
    // Regular files and folders are turned away before anything is reserved, as only a device node
    // has a device number to reserve.
    if (!S_ISCHR(st.st_mode)) {
        Fail(ERROR_FILE_NOT_FOUND);
        return kInvalidPort;
    }
    // Checked before the open, which would otherwise reset the line of the port in use.
    PortTable& table = PortTable::Instance();
    if (!table.Reserve(st.st_rdev)) {
        Fail(ERROR_ACCESS_DENIED);
        return kInvalidPort;
    }
    uint32_t error = ERROR_SUCCESS;
    std::shared_ptr<SerialPort> port = SerialPort::Open(path, &error);
    if (!port) {
        table.Unreserve(st.st_rdev);
        Fail(error);
        return kInvalidPort;
    }
    if (port->Device() != st.st_rdev) {
        // The path was pointed elsewhere between the two looks: keep the table honest.
        table.Unreserve(st.st_rdev);
        // The path now leads to another device, which may be open here under its own reservation;
        // then this second port has to go.
        if (!table.Reserve(port->Device())) {
            port->Close();
            Fail(ERROR_ACCESS_DENIED);
            return kInvalidPort;
        }
    }
    return table.Add(std::move(port));
}

bool ClosePort(PortHandle handle) {
    // Removing comes first, so of two threads closing the same handle one gets the port and the
    // other ERROR_INVALID_HANDLE.
    auto port = PortTable::Instance().Remove(handle);
    if (!port) return Fail(ERROR_INVALID_HANDLE);
    port->Close();
    // Released only after Close has given up the descriptor; earlier, another thread could reserve
    // and open the device while it is still held here.
    PortTable::Instance().Unreserve(port->Device());
    return true;
}

int PortDescriptor(PortHandle handle) {
    auto port = Lookup(handle);
    return port ? port->Descriptor() : -1;
}

PortHandle AdoptPortDescriptor(int fd) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        Fail(ERROR_INVALID_HANDLE);
        return kInvalidPort;
    }
    PortTable& table = PortTable::Instance();
    if (!table.Reserve(st.st_rdev)) {
        Fail(ERROR_ACCESS_DENIED);
        return kInvalidPort;
    }
    uint32_t error = ERROR_SUCCESS;
    // The descriptor stays on the device that fstat saw, so the second look at the device that
    // OpenPort needs is not needed here.
    std::shared_ptr<SerialPort> port = SerialPort::Adopt(fd, &error);
    if (!port) {
        table.Unreserve(st.st_rdev);
        Fail(error);
        return kInvalidPort;
    }
    return table.Add(std::move(port));
}

bool SetLineSettings(PortHandle handle, const LineSettings& settings) {
    auto port = Lookup(handle);
    if (!port) return false;
    uint32_t error = ERROR_SUCCESS;
    return port->SetLineSettings(settings, &error) || Fail(error);
}

bool GetLineSettings(PortHandle handle, LineSettings* settings) {
    auto port = Lookup(handle);
    if (!port) return false;
    // The handle is checked before the pointer, so a bad handle with a null pointer reports
    // ERROR_INVALID_HANDLE.
    if (!settings) return Fail(ERROR_INVALID_PARAMETER);
    *settings = port->GetLineSettings();
    return true;
}

bool GetDriverLineSettings(PortHandle handle, LineSettings* settings) {
    auto port = Lookup(handle);
    if (!port) return false;
    if (!settings) return Fail(ERROR_INVALID_PARAMETER);
    uint32_t error = ERROR_SUCCESS;
    return port->GetDriverLineSettings(settings, &error) || Fail(error);
}

bool SetTimeouts(PortHandle handle, const Timeouts& timeouts) {
    auto port = Lookup(handle);
    if (!port) return false;
    port->SetTimeouts(timeouts);
    return true;
}

bool GetTimeouts(PortHandle handle, Timeouts* timeouts) {
    auto port = Lookup(handle);
    if (!port) return false;
    if (!timeouts) return Fail(ERROR_INVALID_PARAMETER);
    *timeouts = port->GetTimeouts();
    return true;
}

IoResult ReadPort(PortHandle handle, void* buffer, uint32_t count, Overlapped* ov,
                  uint32_t* transferred) {
    // Set before the lookup, so the caller reads 0 after a bad handle or buffer too.
    if (transferred) *transferred = 0;
    auto port = Lookup(handle);
    if (!port) return IoResult::Failed;
    // A null buffer is accepted when count is 0, since no byte is moved then.
    if (!buffer && count > 0) {
        Fail(ERROR_INVALID_PARAMETER);
        return IoResult::Failed;
    }
    uint32_t error = ERROR_SUCCESS;
    IoResult r = port->Read(buffer, count, ov, transferred, &error);
    // Pending counts here as well: the port hands back ERROR_IO_PENDING, and the caller tells it
    // from a real failure by that code.
    if (r != IoResult::Completed) t_lastError = error;
    return r;
}

IoResult WritePort(PortHandle handle, const void* buffer, uint32_t count, Overlapped* ov,
                   uint32_t* transferred) {
    if (transferred) *transferred = 0;
    auto port = Lookup(handle);
    if (!port) return IoResult::Failed;
    // The same rules as in ReadPort: null only with a count of 0, and the error is stored for
    // Pending too.
    if (!buffer && count > 0) {
        Fail(ERROR_INVALID_PARAMETER);
        return IoResult::Failed;
    }
    uint32_t error = ERROR_SUCCESS;
    IoResult r = port->Write(buffer, count, ov, transferred, &error);
    if (r != IoResult::Completed) t_lastError = error;
    return r;
}

bool GetOverlappedResult(PortHandle handle, Overlapped* ov, uint32_t* transferred, bool wait) {
    auto port = Lookup(handle);
    if (!port) return false;
    if (!ov) return Fail(ERROR_INVALID_PARAMETER);
    uint32_t error = ERROR_SUCCESS;
    // ERROR_IO_INCOMPLETE also arrives through Fail, so false alone does not mean that the
    // operation has ended.
    return port->GetOverlappedResult(ov, transferred, wait, &error) || Fail(error);
}

bool TransmitCommChar(PortHandle handle, uint8_t byte) {
    auto port = Lookup(handle);
    if (!port) return false;
    uint32_t error = ERROR_SUCCESS;
    return port->TransmitChar(byte, &error) || Fail(error);
}

bool PurgeComm(PortHandle handle, uint32_t flags) {
    auto port = Lookup(handle);
    if (!port) return false;
    uint32_t error = ERROR_SUCCESS;
    return port->Purge(flags, &error) || Fail(error);
}

bool ClearCommError(PortHandle handle, uint32_t* errors, CommStatus* status) {
    auto port = Lookup(handle);
    if (!port) return false;
    port->ClearError(errors, status);
    return true;
}

bool CancelIo(PortHandle handle) {
    auto port = Lookup(handle);
    if (!port) return false;
    port->CancelThreadIo();
    return true;
}

} // namespace rvk::serial
