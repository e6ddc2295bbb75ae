/*
 * Connects tests to a scripted ASPI manager, loaded at run time. Scripted::Get fills a table of
 * function pointers once, the reply builders prepare records for a test to queue, and Log picks
 * out what the manager recorded. ScriptedTest resets the manager around each test and sets the
 * program's clock and the manager to the same scale.
 */
#include "ScriptedFixture.h"

#include "AspiEntryPoints.h"
#include "sync/Clock.h"

#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

// Throwing here makes a missing symbol fail by name at load, not later as a call through a null
// pointer.
template <typename T> static T Need(void* lib, const char* name) {
    void* p = dlsym(lib, name);
    if (!p) throw std::runtime_error(std::string("scripted manager lacks ") + name);
    return reinterpret_cast<T>(p);
}

Scripted& Scripted::Get() {
    // The static is filled on the first call; if that throws, the next call tries again. The
    // library is never closed, since the pointers lead into it.
    static Scripted s = [] {
        void* lib = dlopen("libwnaspi32.so", RTLD_NOW);
        if (!lib) throw std::runtime_error("scripted manager not on the library path");
        Scripted x{};
        x.Reset = Need<decltype(x.Reset)>(lib, "Scripted_Reset");
        x.SetSupportInfo = Need<decltype(x.SetSupportInfo)>(lib, "Scripted_SetSupportInfo");
        x.AddAdapter = Need<decltype(x.AddAdapter)>(lib, "Scripted_AddAdapter");
        x.AddDevice = Need<decltype(x.AddDevice)>(lib, "Scripted_AddDevice");
        x.SetLetter = Need<decltype(x.SetLetter)>(lib, "Scripted_SetLetter");
        x.QueueReply = Need<decltype(x.QueueReply)>(lib, "Scripted_QueueReply");
        x.AbortsStayPending =
            Need<decltype(x.AbortsStayPending)>(lib, "Scripted_AbortsStayPending");
        x.LogCount = Need<decltype(x.LogCount)>(lib, "Scripted_LogCount");
        x.GetLog = Need<decltype(x.GetLog)>(lib, "Scripted_GetLog");
        x.AbortCount = Need<decltype(x.AbortCount)>(lib, "Scripted_AbortCount");
        x.MaxConcurrent = Need<decltype(x.MaxConcurrent)>(lib, "Scripted_MaxConcurrent");
        x.PendingCount = Need<decltype(x.PendingCount)>(lib, "Scripted_PendingCount");
        x.SetTimeScale = Need<decltype(x.SetTimeScale)>(lib, "Scripted_SetTimeScale");
        x.DefaultGood = Need<decltype(x.DefaultGood)>(lib, "Scripted_DefaultGood");
        x.FailBuffers = Need<decltype(x.FailBuffers)>(lib, "Scripted_FailBuffers");
        return x;
    }();
    return s;
}

// The count is taken once, so entries logged during the loop are not included.
std::vector<ScriptedLogEntry> Scripted::Log(uint8_t command) const {
    std::vector<ScriptedLogEntry> out;
    for (int i = 0, n = LogCount(); i < n; ++i) {
        ScriptedLogEntry e{};
        if (GetLog(i, &e) && e.command == command) out.push_back(e);
    }
    return out;
}

// Longer strings are cut to their field widths of 8, 16 and 4; shorter ones leave zero bytes, not
// spaces, so callers pad them if the spaces matter.
std::array<uint8_t, 96> MakeInquiry(uint8_t type, const char* vendor8, const char* product16,
                                    const char* revision4) {
    std::array<uint8_t, 96> d{};
    d[0] = type;
    d[1] = 0x80;
    d[2] = 0x02;
    d[3] = 0x02;
    // The additional length counts the bytes after this one: 96 - 5 = 91.
    d[4] = 91;
    std::memcpy(&d[8], vendor8, std::min<size_t>(8, std::strlen(vendor8)));
    std::memcpy(&d[16], product16, std::min<size_t>(16, std::strlen(product16)));
    std::memcpy(&d[32], revision4, std::min<size_t>(4, std::strlen(revision4)));
    return d;
}

// length must fit in r.data; with length 0 nothing is copied, so data may be null.
ScriptedReply DataReply(uint8_t opcode, const uint8_t* data, uint32_t length) {
    ScriptedReply r{};
    r.opcode = opcode;
    r.status = SS_COMP;
    r.dataLength = length;
    if (length) std::memcpy(r.data, data, length);
    r.signal = 1;
    r.repeat = 1;
    return r;
}

ScriptedReply SenseReply(uint8_t key, uint8_t asc, uint8_t ascq, int repeat, uint8_t responseCode) {
    ScriptedReply r{};
    r.opcode = 0xFF;
    r.status = SS_ERR;
    r.targStat = STATUS_CHKCOND;
    r.sense[0] = responseCode;
    r.sense[2] = key;
    // Ten more bytes follow byte 7, making 18 in all, which covers the codes at 12 and 13.
    r.sense[7] = 10;
    r.sense[12] = asc;
    r.sense[13] = ascq;
    r.signal = 1;
    r.repeat = repeat;
    return r;
}

ScriptedReply StatusReply(uint8_t status, uint8_t haStat, uint8_t targStat, int repeat) {
    ScriptedReply r{};
    r.opcode = 0xFF;
    r.status = status;
    r.haStat = haStat;
    r.targStat = targStat;
    r.signal = 1;
    r.repeat = repeat;
    return r;
}

// Both sides must run at one scale, or the program's timeouts and the manager's delays would drift
// apart.
void SetTimeScale(double scale) {
    rvk::sync::Clock::Instance().SetScale(scale);
    Scripted::Get().SetTimeScale(scale);
}

void ScriptedTest::SetUp() {
    SetTimeScale(10);
    m.Reset();
    // The status sits above the low byte, hence the shift. A failed assertion here keeps the test
    // body from running.
    ASSERT_EQ(LoadAspiManager() >> 8, SS_COMP);
}

void ScriptedTest::TearDown() {
    m.Reset();
    // Undoes a scale the test may have changed, so it does not reach whatever runs next.
    SetTimeScale(10);
}
