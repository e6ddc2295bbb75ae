#pragma once
// The open ports of this process by handle. A device is open at most once here, as a COM
// port is (the tty's own exclusive mode does not hold against a privileged opener).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sys/types.h>

namespace rvk::serial {

class SerialPort;

class PortTable {
public:
    static PortTable& Instance();

    // False when the device is open already.
    bool Reserve(dev_t device);
    void Unreserve(dev_t device);
    intptr_t Add(std::shared_ptr<SerialPort> port);
    std::shared_ptr<SerialPort> Find(intptr_t handle) const;
    std::shared_ptr<SerialPort> Remove(intptr_t handle);

private:
    mutable std::mutex m_lock;
    std::map<intptr_t, std::shared_ptr<SerialPort>> m_ports;
    std::map<dev_t, int> m_devices;
    intptr_t m_next = 1;
};

} // namespace rvk::serial
