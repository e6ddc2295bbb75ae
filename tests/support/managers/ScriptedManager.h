#pragma once
// A manager library that tests script: adapters, devices, drive letters and the replies to
// execute requests; it logs what it was sent. Built as libwnaspi32.so in a folder of its own.
#include <cstdint>

extern "C" {

struct ScriptedReply {
    uint8_t opcode; // only requests with this first CDB byte take it; 0xFF: any
    uint8_t status; // final SRB_Status
    uint8_t haStat;
    uint8_t targStat;
    uint8_t sense[16];
    uint32_t dataLength; // bytes copied from data (at most the request's buffer)
    uint8_t data[96];
    int32_t delayMs; // program time before completion; -1: never (until aborted)
    int32_t signal;  // 0: complete without signalling the event
    int32_t repeat;  // how many requests it answers; -1: all
};

struct ScriptedLogEntry {
    uint8_t command;
    uint8_t ha, target, lun;
    uint8_t flags;
    uint8_t cdb[16];
    uint8_t cdbLength;
    uint32_t bufferLength;
    uint8_t dataOut[32]; // the first bytes sent with a data-out request
    uint16_t timeoutSec; // SRB_TimeoutSec as the request carried it
};

void Scripted_Reset();
void Scripted_SetSupportInfo(uint32_t value); // 0: computed from the adapters
void Scripted_AddAdapter(uint8_t ownId, uint8_t maxTargets);
void Scripted_AddDevice(uint8_t ha, uint8_t target, uint8_t lun, const uint8_t inquiry[96]);
void Scripted_SetLetter(char letter, uint32_t answer);
void Scripted_QueueReply(const ScriptedReply* reply);
void Scripted_AbortsStayPending(int on);
int Scripted_LogCount();
int Scripted_GetLog(int index, ScriptedLogEntry* out);
int Scripted_AbortCount();
int Scripted_MaxConcurrent();
int Scripted_PendingCount();
void Scripted_SetTimeScale(double scale);
void Scripted_DefaultGood(int on);
void Scripted_FailBuffers(int on);
}
