/*
 * Keeps one trace file per process and formats the text that goes into it. Enabled and Write both
 * reach the file through OpenLocked, which opens it on first use, and Restart returns the state to
 * before that use. One mutex guards the state.
 */
#include "Trace.h"

#include "TraceFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/time.h>
#include <unistd.h>

namespace rvk::trace {

namespace {

struct State {
    std::mutex mutex;
    // Means that opening was tried, not that it worked; file stays null after a failure.
    bool opened = false;
    std::unique_ptr<TraceFile> file;
};

// Never destroyed: threads of objects that outlive the statics (a manager's drive workers)
// may still write while the program exits.
State& TheState() {
    static State* state = new State;
    return *state;
}

// The caller holds state.mutex. The flag is set before the attempt, so a failed open is not
// repeated until Restart.
const TraceFile* OpenLocked(State& state) {
    if (!state.opened) {
        state.opened = true;
        const char* path = std::getenv("RVK_TRACE");
        if (path && *path) {
            auto file = std::make_unique<TraceFile>(path);
            if (file->IsOpen()) state.file = std::move(file);
        }
    }
    return state.file.get();
}

std::string Stamp() {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[64];
    size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // Continues where strftime stopped; 1234 microseconds become ".001234".
    std::snprintf(text + n, sizeof text - n, ".%06ld %d/%d ", long(now.tv_usec), int(getpid()),
                  int(gettid()));
    return text;
}

} // namespace

bool Enabled() {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return OpenLocked(state) != nullptr;
}

void Write(std::string_view text) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Stamped under the lock, so threads write their lines in the order they were stamped.
    if (const TraceFile* file = OpenLocked(state)) file->WriteLine(Stamp().append(text));
}

void Restart() {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.file.reset();
    state.opened = false;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A formatting error or an empty result gives an empty string. The extra byte passed below is
    // the string's own terminator.
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::string ElapsedSince(std::chrono::steady_clock::time_point start) {
    auto elapsed = std::chrono::steady_clock::now() - start;
    return Format("%.3f ms", std::chrono::duration<double, std::milli>(elapsed).count());
}

std::string HexBytes(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (i) text.push_back(' ');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

} // namespace rvk::trace
