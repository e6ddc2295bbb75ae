/*
 * Keeps two separate maps under one lock: the devices in use, and the open ports by handle.
 * Nothing here links them, so the caller reserves a device before it adds the port and unreserves
 * it after it has removed the port.
 */
#include "PortTable.h"

#include "SerialPort.h"

namespace rvk::serial {

PortTable& PortTable::Instance() {
    static PortTable table;
    return table;
}

bool PortTable::Reserve(dev_t device) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_devices.emplace(device, 1).second;
}

void PortTable::Unreserve(dev_t device) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_devices.erase(device);
}

intptr_t PortTable::Add(std::shared_ptr<SerialPort> port) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Handles count up and are not handed out again, so an old handle finds nothing.
    intptr_t handle = m_next++;
    m_ports.emplace(handle, std::move(port));
    return handle;
}

std::shared_ptr<SerialPort> PortTable::Find(intptr_t handle) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_ports.find(handle);
    return it == m_ports.end() ? nullptr : it->second;
}

std::shared_ptr<SerialPort> PortTable::Remove(intptr_t handle) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_ports.find(handle);
    if (it == m_ports.end()) return nullptr;
    auto port = std::move(it->second);
    m_ports.erase(it);
    return port;
}

} // namespace rvk::serial
