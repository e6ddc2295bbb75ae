#pragma once
// The robotic autoloader on its own serial port, shared by the two programs: the first to
// open it publishes its port in "dllmemfilemap", the other takes its own descriptor of the
// same port. Whole cycles, detection, reset and shake synchronisation run under
// "LoaderMutex" so that the programs never interleave on the one line; detection, reset and
// shake synchronisation wait for it a bounded time while dispatching messages, as the cycles
// do (LoaderMutexHold), and a mutex that cannot be had disables the loader (model 0).
// User-interface thread only.
#include <cstdint>
#include <string>

#include "LoaderSettings.h"
#include "LoaderTypes.h"
#include "framework/CObject.h"
#include "serial/SerialTypes.h"
#include "sync/DescriptorHandOver.h"
#include "sync/NamedMutex.h"
#include "sync/NamedSharedMemory.h"

class CLoader : public rvk::framework::CObject {
    DECLARE_DYNCREATE(CLoader)
public:
    CLoader();
    explicit CLoader(uint32_t portIndex);
    ~CLoader() override;

    // Opens (or takes over) the port and finds the model; false when the loader is disabled.
    bool Init(uint32_t portIndex);
    bool OpenPort(uint32_t portIndex);
    // 0, or the error code when the character could not be sent.
    uint32_t SendChar(uint8_t c);
    // One blocking read: true when exactly count bytes came.
    bool Read(uint32_t count, uint8_t* buffer);
    void ClosePort();
    // Unmaps the view and closes the mapping.
    void CloseMapping();

    // Nothing is sent while another command of this loader waits for the mutex.
    void Reset();
    // False when the state did not come within about 60 s or six silent reads.
    bool WaitReady(uint32_t state);
    // 0 when the loader's shake option equals the Shake setting, else its error number (-1
    // when none could be read or the mutex could not be had).
    int SyncShakeSetting();
    int ClearError();
    LoaderReply LoadDisc(uint32_t inputBin);
    LoaderReply UnloadDisc(uint32_t outputBin);
    LoaderReply RejectDisc();

    static void SetSettings(const rvk::LoaderSettings& settings);
    static rvk::LoaderSettings Settings();

    rvk::sync::NamedMutex m_hMutex;
    rvk::sync::NamedSharedMemory m_hMapping;
    LoaderPortShare* m_pShare = nullptr;
    std::string m_portNames[5];
    LoaderModel m_model = kLoaderNone;
    uint8_t m_reply[40] = {};
    rvk::serial::PortHandle m_hPort = rvk::serial::kInvalidPort;

private:
    friend class LoaderMutexHold;
    bool m_waitingForMutex = false;
    // Serves the port this loader opened to the partner program while it is open.
    rvk::sync::DescriptorHandOver m_portHandOver;

    bool TakeOverPort(uint32_t pid, uint32_t remoteFd);
    bool OpenOwnPort(uint32_t portIndex);
    // Clears m_reply and reads count bytes into it.
    bool ReadReply(uint32_t count);
    void PurgeReceive();
    // After an 'E' answer: 'S' and the two-digit hexadecimal error number.
    LoaderReply ReadErrorNumber();
    // The same in decimal, as the shake option reports it.
    int ReadDecimalErrorNumber();
    LoaderReply Move(uint8_t letter, uint8_t from, uint8_t to);
};
