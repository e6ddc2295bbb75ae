/*
 * Lets one process at a time hold a class name, using a file lock, and gives the holder a
 * listening socket beside the lock file. The lock is taken first and dropped last, so the socket
 * file is created and removed only by the process that holds it. The two descriptors are set
 * together on success, and an open lock descriptor is what counts as claimed. The lock file itself
 * stays on disk.
 */
#include "SingleInstance.h"

#include "sync/UserNamespace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace rvk::framework {

namespace {

// Binds through the folder's descriptor so the folder that was checked is the one used, and so
// the socket path never runs into the short address limit.
bool BindInFolder(int socketFd, int folderFd, const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // With descriptor 7 the path reads /proc/self/fd/7/ plus the socket's name, whatever the
    // folder's own length. The descriptor must stay open until bind returns.
    std::string path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

} // namespace

SingleInstance::SingleInstance(std::string className, std::string folder)
    : m_className(std::move(className)),
      m_folder(folder.empty() ? sync::DefaultUserDirectory() : std::move(folder)) {}

SingleInstance::~SingleInstance() {
    Release();
}

std::string SingleInstance::SocketPath() const {
    return m_folder + "/" + m_className + ".sock";
}

std::string SingleInstance::LockPath() const {
    return m_folder + "/" + m_className + ".lock";
}

SingleInstance::ClaimResult SingleInstance::Claim() {
    // A second claim by the holder changes nothing and succeeds.
    if (IsClaimed()) return ClaimResult::Claimed;
    m_failure.clear();
    if (!sync::IsValidObjectName(m_className)) {
        m_failure = "the name " + m_className + " cannot name a file";
        return ClaimResult::Failed;
    }
    int folderFd = sync::OpenUserDirectory(m_folder, &m_failure);
    if (folderFd < 0) return ClaimResult::Failed;

    ClaimResult result = ClaimResult::Failed;
    const std::string lockName = m_className + ".lock";
    const std::string inFolder = " in the folder " + m_folder;
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, which the message below names. O_CLOEXEC
    // keeps programs started later from holding the lock on after this one ends.
    int lockFd =
        openat(folderFd, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        const int err = errno;
        m_failure = "the lock file " + lockName + inFolder +
                    (err == ELOOP    ? std::string(" is a symbolic link")
                     : err == EISDIR ? std::string(" is a folder")
                                     : " cannot be opened: " + std::string(std::strerror(err)));
    } else if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        // EWOULDBLOCK means that another holder has the lock; this is a normal outcome and leaves
        // the failure text empty.
        result = err == EWOULDBLOCK ? ClaimResult::AlreadyRunning : ClaimResult::Failed;
        if (result == ClaimResult::Failed)
            m_failure =
                "the lock file " + lockName + inFolder + " cannot be locked: " + std::strerror(err);
        close(lockFd);
    } else {
        // The lock is ours, so a socket file left behind is from a holder that died.
        std::string socketName = m_className + ".sock";
        // The result is ignored since usually no file is there; a leftover one would make bind
        // fail.
        unlinkat(folderFd, socketName.c_str(), 0);
        int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd >= 0 && BindInFolder(listenFd, folderFd, socketName) &&
            listen(listenFd, 8) == 0) {
            m_lockFd = lockFd;
            m_listenFd = listenFd;
            result = ClaimResult::Claimed;
        } else {
            m_failure = "the socket " + socketName + inFolder +
                        " cannot be set up: " + std::strerror(errno);
            if (listenFd >= 0) close(listenFd);
            close(lockFd);
        }
    }
    close(folderFd);
    return result;
}

// Does nothing without a claim, so an object whose claim failed cannot remove the holder's socket,
// and calling it again is harmless.
void SingleInstance::Release() {
    if (m_listenFd >= 0) {
        // Removed while the lock is still held, so it never removes a successor's socket.
        unlink(SocketPath().c_str());
        close(m_listenFd);
        m_listenFd = -1;
    }
    if (m_lockFd >= 0) {
        // Closing drops the lock. The file is not deleted: otherwise one process could lock the
        // old file while another locks a new one of the same name.
        close(m_lockFd);
        m_lockFd = -1;
    }
}

} // namespace rvk::framework
