#include "CLoader.h"

#include <cstring>
#include <mutex>
#include <unistd.h>

#include "CRVKDevice.h"
#include "LoaderMutexHold.h"
#include "framework/MessageBox.h"
#include "serial/Serial.h"
#include "sync/Clock.h"
#include "sync/DescriptorHandOver.h"
#include "sync/ProcessHandle.h"

using namespace rvk;
using framework::AfxMessageBox;
using framework::MB_ICONSTOP;

using rvk::framework::CObject;
IMPLEMENT_DYNCREATE(CLoader, CObject)

namespace {

constexpr char kMappingName[] = "dllmemfilemap";
constexpr char kMutexName[] = "LoaderMutex";
constexpr char kModel1Id[] = "\"Mediatechnics\"";
constexpr char kModel2Id[] = "Ferret2 Controller";
constexpr char kModel3Id[] = "LCB-014";

constexpr serial::Timeouts kLoaderTimeouts{0, 1, 10000, 10, 100};

// WaitReady's bound: a loader that never reaches the state must not hold the cycle forever.
constexpr uint64_t kWaitReadyMs = 60000;
constexpr int kWaitReadySilentReads = 6;

std::mutex g_settingsLock;
LoaderSettings g_settings;

int HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

void CLoader::SetSettings(const LoaderSettings& settings) {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    g_settings = settings;
}

LoaderSettings CLoader::Settings() {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    return g_settings;
}

CLoader::CLoader() {
    Init(2);
}

CLoader::CLoader(uint32_t portIndex) {
    Init(portIndex);
}

CLoader::~CLoader() {
    // The main frame closes both beforehand; a loader dropped on another path still frees them.
    ClosePort();
    CloseMapping();
}

bool CLoader::Init(uint32_t portIndex) {
    static const char* const kNames[5] = {"NONE", "COM1", "COM2", "COM3", "COM4"};
    for (int i = 0; i < 5; ++i)
        m_portNames[i] = kNames[i];
    m_model = kLoaderNone;
    if (!OpenPort(portIndex)) {
        AfxMessageBox("Loader will be Disabled", MB_ICONSTOP);
        return false;
    }
    const LoaderSettings settings = Settings();
    // Without the mutex the two programs' traffic would interleave on the one line.
    if (!m_hMutex.IsOpen() && !m_hMutex.Create(kMutexName, settings.shareDirectory)) {
        AfxMessageBox("Loader will be Disabled", MB_ICONSTOP);
        return false;
    }

    LoaderMutexHold hold(*this);
    if (!hold.Held()) return false;
    std::memset(m_reply, 0, sizeof m_reply);
    PurgeReceive();
    SendChar('V');
    ReadReply(26);
    if (std::memcmp(m_reply, kModel1Id, 15) == 0) {
        m_model = kLoaderModel1;
        return true;
    }

    serial::LineSettings line;
    if (serial::GetLineSettings(m_hPort, &line)) {
        line.baudRate = 9600;
        serial::SetLineSettings(m_hPort, line);
    }
    PurgeReceive();
    SendChar('V');
    ReadReply(26);
    if (std::memcmp(m_reply + 9, kModel3Id, 7) == 0) {
        m_model = kLoaderModel3;
        return SyncShakeSetting() == 0;
    }

    for (uint8_t c : {'0', '2', '0', '1'})
        SendChar(c);
    ReadReply(18);
    if (std::memcmp(m_reply, kModel2Id, 18) == 0 && m_reply[18] == 0) {
        m_model = kLoaderModel2;
        return true;
    }

    AfxMessageBox("Loader not found; will be Disabled", MB_ICONSTOP);
    if (settings.automationOff) settings.automationOff();
    return false;
}

bool CLoader::OpenPort(uint32_t portIndex) {
    // A port change reopens: this process's old port goes first. A mapping this loader holds
    // already is kept, as is the publication in it.
    ClosePort();
    const LoaderSettings settings = Settings();
    const bool heldAlready = m_hMapping.IsOpen();
    if (!heldAlready) {
        m_pShare = nullptr;
        if (!m_hMapping.Create(kMappingName, sizeof(LoaderPortShare), settings.program,
                               settings.shareDirectory))
            return false;
    }
    m_pShare = static_cast<LoaderPortShare*>(m_hMapping.View());
    const uint32_t pid = m_pShare->processId;
    // A publication by this very process names no owner: the port it names was closed with
    // that loader. Nor does the empty one of an earlier open here that failed.
    const bool noOwner = pid == static_cast<uint32_t>(getpid()) || (heldAlready && pid == 0);
    if ((heldAlready || m_hMapping.AlreadyExisted()) && !noOwner)
        return TakeOverPort(pid, m_pShare->portHandle);
    return OpenOwnPort(portIndex);
}

bool CLoader::TakeOverPort(uint32_t pid, uint32_t remoteFd) {
    // Only a live partner program of this user that holds the mapping is taken from, and only
    // a terminal; anything else fails as an ended publisher does, untouched.
    const LoaderSettings settings = Settings();
    sync::ProcessHandle partner =
        sync::OpenPartnerProcess(m_hMapping, pid, settings.partnerProgram);
    if (!partner.Valid()) return false;
    int fd = sync::TakePeerDescriptor(partner, remoteFd, kMappingName, settings.shareDirectory);
    if (fd < 0) return false;
    serial::PortHandle port = serial::AdoptPortDescriptor(fd);
    if (port == serial::kInvalidPort) {
        ::close(fd);
        return false;
    }
    m_hPort = port;
    // Time-outs live per process in the serial layer; these are the ones the shared port
    // carries (the owner set them), so nothing on the line changes.
    serial::SetTimeouts(m_hPort, kLoaderTimeouts);
    return true;
}

bool CLoader::OpenOwnPort(uint32_t portIndex) {
    std::memset(m_pShare, 0, sizeof(LoaderPortShare));
    const std::string name = portIndex < 5 ? m_portNames[portIndex] : m_portNames[0];
    m_hPort = serial::OpenPort(name);
    if (m_hPort == serial::kInvalidPort) {
        AfxMessageBox("Cannot Open COM Port", MB_ICONSTOP);
        return false;
    }
    serial::LineSettings line;
    line.baudRate = 38400;
    line.dataBits = 8;
    line.parity = serial::Parity::None;
    line.stopBits = serial::StopBits::One;
    if (!serial::SetLineSettings(m_hPort, line)) {
        AfxMessageBox("Cannot Set COM Port", MB_ICONSTOP);
        return false;
    }
    if (!serial::SetTimeouts(m_hPort, kLoaderTimeouts)) {
        AfxMessageBox("Error setting time-outs", MB_ICONSTOP);
        return false;
    }
    // Served before it is published, for a partner that may not take the descriptor itself
    // (Yama); without the socket it can still take it where that is permitted.
    const LoaderSettings settings = Settings();
    m_portHandOver.Start(m_hMapping, kMappingName, settings.partnerProgram,
                         serial::PortDescriptor(m_hPort), settings.shareDirectory);
    m_pShare->processId = static_cast<uint32_t>(getpid());
    m_pShare->portHandle = static_cast<uint32_t>(serial::PortDescriptor(m_hPort));
    return true;
}

uint32_t CLoader::SendChar(uint8_t c) {
    if (serial::TransmitCommChar(m_hPort, c)) return 0;
    uint32_t error = serial::GetLastPortError();
    return error != 0 ? error : serial::ERROR_GEN_FAILURE;
}

bool CLoader::Read(uint32_t count, uint8_t* buffer) {
    uint32_t got = 0;
    if (serial::ReadPort(m_hPort, buffer, count, nullptr, &got) == serial::IoResult::Failed) {
        framework::MessageBox("Communication Error", "YRN Loader", MB_ICONSTOP);
        return false;
    }
    return got == count;
}

bool CLoader::ReadReply(uint32_t count) {
    // A read that times out must leave nothing of the previous answer behind.
    std::memset(m_reply, 0, sizeof m_reply);
    return Read(count < sizeof m_reply ? count : sizeof m_reply - 1, m_reply);
}

void CLoader::ClosePort() {
    m_portHandOver.Stop();
    if (m_hPort != serial::kInvalidPort) serial::ClosePort(m_hPort);
    m_hPort = serial::kInvalidPort;
}

void CLoader::CloseMapping() {
    // It checks its callers against the mapping.
    m_portHandOver.Stop();
    m_pShare = nullptr;
    m_hMapping.Close();
}

void CLoader::PurgeReceive() {
    serial::PurgeComm(m_hPort, serial::PURGE_RXCLEAR);
}

LoaderReply CLoader::ReadErrorNumber() {
    SendChar('S');
    ReadReply(2);
    int high = HexDigit(m_reply[0]), low = HexDigit(m_reply[1]);
    if (high < 0 || low < 0) return kLoaderErrorUnreadable;
    return MakeLoaderError(static_cast<uint8_t>(high * 16 + low));
}

int CLoader::ReadDecimalErrorNumber() {
    SendChar('S');
    ReadReply(2);
    const uint8_t a = m_reply[0], b = m_reply[1];
    // No number at all is still a failure to synchronise.
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

void CLoader::Reset() {
    LoaderMutexHold hold(*this);
    if (!hold.Held()) return;
    PurgeReceive();
    if (m_model == kLoaderModel1 || m_model == kLoaderModel3) {
        SendChar(0x03);
        SendChar('C');
    } else if (m_model == kLoaderModel2) {
        SendChar('X');
        ReadReply(18);
        if (std::memcmp(m_reply, kModel2Id, 18) != 0 || m_reply[18] != 0)
            AfxMessageBox("Loader Error; Please turn off power!", MB_ICONSTOP);
    }
}

bool CLoader::WaitReady(uint32_t state) {
    if (m_model != kLoaderModel1 && m_model != kLoaderModel3) return true;
    PurgeReceive();
    const uint8_t awaited = state == 1 ? '1' : state == 2 ? '2' : '0';
    const uint64_t start = sync::NowMs();
    int silent = 0;
    for (;;) {
        SendChar('M');
        bool full = ReadReply(2);
        if (m_reply[1] == awaited) break;
        if (!full) ++silent;
        if (silent >= kWaitReadySilentReads || sync::NowMs() - start >= kWaitReadyMs) return false;
    }
    if (awaited == '0') {
        SendChar('F');
        ReadReply(1);
    }
    return true;
}

int CLoader::SyncShakeSetting() {
    LoaderMutexHold hold(*this);
    if (!hold.Held()) return -1;
    const LoaderSettings settings = Settings();
    const uint32_t shake = settings.shake ? settings.shake() : 0;
    SendChar('E');
    ReadReply(1);
    SendChar('T');
    ReadReply(1);
    if (m_reply[0] == 'E') return ReadDecimalErrorNumber();
    if (m_reply[0] >= '0' && m_reply[0] <= '9' && static_cast<uint32_t>(m_reply[0] - '0') == shake)
        return 0;
    SendChar('T');
    ReadReply(1);
    if (m_reply[0] == 'E') return ReadDecimalErrorNumber();
    return 0;
}

int CLoader::ClearError() {
    SendChar('E');
    ReadReply(1);
    return 0;
}

LoaderReply CLoader::Move(uint8_t letter, uint8_t from, uint8_t to) {
    PurgeReceive();
    if (m_model == kLoaderModel1 || m_model == kLoaderModel3) {
        SendChar(letter);
        ReadReply(1);
        if (m_reply[0] == 'E') return ReadErrorNumber();
        return m_reply[0];
    }
    if (m_model == kLoaderModel2) {
        SendChar(from);
        SendChar(to);
        ReadReply(1);
        for (int polls = 0; m_reply[0] == '0' && polls < 4; ++polls) {
            SendChar('R');
            ReadReply(1);
        }
        return m_reply[0];
    }
    return m_reply[0];
}

LoaderReply CLoader::LoadDisc(uint32_t inputBin) {
    return Move('I', static_cast<uint8_t>('3' + inputBin), '1');
}

LoaderReply CLoader::UnloadDisc(uint32_t outputBin) {
    return Move(outputBin < 3 ? 'A' : 'R', '1', static_cast<uint8_t>('3' + outputBin));
}

LoaderReply CLoader::RejectDisc() {
    SendChar('G');
    ReadReply(1);
    if (m_reply[0] == 'E') return ReadErrorNumber();
    const LoaderSettings settings = Settings();
    CRVKDevice* drive = settings.analyzerDrive ? settings.analyzerDrive() : nullptr;
    if (drive) drive->MoveTray(false, false);
    SendChar('R');
    ReadReply(1);
    if (m_reply[0] == 'E') return ReadErrorNumber();
    const LoaderReply reply = m_reply[0];
    if (drive) drive->MoveTray(true, false);
    return reply;
}
