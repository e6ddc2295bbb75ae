#pragma once
// Drives the scripted test manager that the binding loads by name.
#include "ScriptedManager.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

struct Scripted {
    decltype(&Scripted_Reset) Reset;
    decltype(&Scripted_SetSupportInfo) SetSupportInfo;
    decltype(&Scripted_AddAdapter) AddAdapter;
    decltype(&Scripted_AddDevice) AddDevice;
    decltype(&Scripted_SetLetter) SetLetter;
    decltype(&Scripted_QueueReply) QueueReply;
    decltype(&Scripted_AbortsStayPending) AbortsStayPending;
    decltype(&Scripted_LogCount) LogCount;
    decltype(&Scripted_GetLog) GetLog;
    decltype(&Scripted_AbortCount) AbortCount;
    decltype(&Scripted_MaxConcurrent) MaxConcurrent;
    decltype(&Scripted_PendingCount) PendingCount;
    decltype(&Scripted_SetTimeScale) SetTimeScale;
    decltype(&Scripted_DefaultGood) DefaultGood;
    decltype(&Scripted_FailBuffers) FailBuffers;

    static Scripted& Get();
    std::vector<ScriptedLogEntry> Log(uint8_t command) const;
};

std::array<uint8_t, 96> MakeInquiry(uint8_t type, const char* vendor8, const char* product16,
                                    const char* revision4);

// A reply that ends with check condition and fixed-format sense.
ScriptedReply SenseReply(uint8_t key, uint8_t asc, uint8_t ascq, int repeat = 1,
                         uint8_t responseCode = 0x70);
// A good reply to opcode with these data bytes, once.
ScriptedReply DataReply(uint8_t opcode, const uint8_t* data, uint32_t length);
ScriptedReply StatusReply(uint8_t status, uint8_t haStat, uint8_t targStat, int repeat = 1);

// Program time runs this much faster, in the test and in the manager alike.
void SetTimeScale(double scale);

class ScriptedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Scripted& m = Scripted::Get();
};
