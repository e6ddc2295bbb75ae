#pragma once
// The autoloader's plain values: the model found on the port, the record the two programs
// share to hand the port over, and what the disc operations return.
#include <cstdint>

// 0 none; 1 and 3 the letter protocol (3 with the shake option); 2 the digit protocol.
using LoaderModel = uint32_t;
inline constexpr LoaderModel kLoaderNone = 0;
inline constexpr LoaderModel kLoaderModel1 = 1;
inline constexpr LoaderModel kLoaderModel2 = 2;
inline constexpr LoaderModel kLoaderModel3 = 3;

// The 80 bytes of "dllmemfilemap": the program that opened the port and that program's
// descriptor of it.
struct LoaderPortShare {
    uint32_t processId;
    uint32_t portHandle;
    uint8_t reserved[72];
};
static_assert(sizeof(LoaderPortShare) == 80);

// The loader's one-byte answer (0 to 255), or, after an 'E' answer, its error number tagged
// so that it can never read as an answer byte: error 0x58 is not 'X', error 0x20 is not ' '.
using LoaderReply = uint32_t;
inline constexpr LoaderReply kLoaderErrorTag = 0x100;
// An 'E' answer whose number did not come as two hexadecimal digits.
inline constexpr LoaderReply kLoaderErrorUnreadable = 0x200;

constexpr LoaderReply MakeLoaderError(uint8_t number) {
    return kLoaderErrorTag | number;
}
constexpr bool IsLoaderError(LoaderReply reply) {
    return (reply & (kLoaderErrorTag | kLoaderErrorUnreadable)) != 0;
}
// The error number (0 to 255); -1 for an answer byte or an unreadable number.
constexpr int LoaderErrorNumber(LoaderReply reply) {
    return (reply & kLoaderErrorTag) ? static_cast<int>(reply & 0xFF) : -1;
}

// The error numbers the cycles look for.
inline constexpr uint8_t kLoaderErrCannotRemove1 = 0x30;
inline constexpr uint8_t kLoaderErrRejectBinFull = 0x50;
inline constexpr uint8_t kLoaderErrCannotRemove2 = 0x90;
inline constexpr uint8_t kLoaderErrOutputBinFull = 0xA0;
inline constexpr uint8_t kLoaderErrCannotRemove3 = 0xB0;
