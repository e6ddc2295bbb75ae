#pragma once
// The emulated autoloader: a pseudo-terminal published as <folder>/COM<port> that answers the
// program's bytes as the bench's loader model does, moving discs in a LoaderWorld.
//
// Rules:
// - The line must be 8 data bits, no parity, 1 stop bit at the model's speed (38400 baud for
//   model 1, 9600 for models 2 and 3), read from the terminal as the program set it; on any
//   other line bytes are read and dropped, as a loader would never understand them.
// - Bytes are handled one after another; a move holds the line until it is done, so what the
//   program sends meanwhile waits in the terminal.
// - Models 1 and 3 (letters): 'V' identity (26 bytes); 0x03 then 'C' reset (no answer);
//   'M' -> 'M' and the state digit ('2' after an unload, reject or grip, '0' after a reset or
//   a load; a failed operation or 'E' leaves it); 'F' and 'E' -> 'X' ('E' clears the error
//   number); 'S' -> the last error number as two hexadecimal digits; 'I' load from the input
//   bin, 'A' unload to the output bin, 'G' grip the tray's disc, 'R' drop the gripped disc (or
//   the tray's) into the reject bin: 'X' done, ' ' nothing in the input bin, else 'E' with
//   the error number for 'S'. Model 3 only: 'T' toggles the shake option and answers its new
//   digit. Other bytes are ignored.
// - Error numbers: 0x30 no disc in the open tray, 0x90 no tray open (or none empty for a
//   load), 0xB0 the disc cannot be removed, 0xA0 output bin full, 0x50 reject bin full, 0x60
//   the gripper holds a disc (or holds none for 'R' from the gripper: never, 'R' then takes
//   the tray's disc).
// - Model 2 (digits): "0201" and 'X' -> "Ferret2 Controller" (18 bytes); two digits move a
//   disc from the first position to the second ('1' the tray, '4' to '7' bins 1 to 4): the
//   answer comes when the disc is picked up (half the move time): '0' taken, '1' nothing to
//   take or the disc not taken, '6' the destination cannot take it (try again). 'R' answers
//   once the move has ended: '0', or the last move's failure digit.
// - Every operation goes into the journal (LoaderJournal). An operation is its command's bytes
//   (0x03 'C'; a model 2 move's two digits; else one byte) up to its answer; bytes that come
//   while it is under way (read during its move, or waiting before its answer went out) are
//   another writer's and are kept as its "during" bytes, then handled in turn as ever.
#include "LoaderJournal.h"
#include "LoaderSetup.h"
#include "LoaderWorld.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "PublishedPty.h"
#include <thread>
#include <vector>

namespace rvk::emulator {

class AutoLoader {
public:
    static constexpr size_t kIdentityLength = 26;

    AutoLoader(ScsiBus& bus, const LoaderSetup& setup, std::string folder);
    ~AutoLoader();
    AutoLoader(const AutoLoader&) = delete;
    AutoLoader& operator=(const AutoLoader&) = delete;

    // Opens the pseudo-terminal, publishes the link and starts answering. False with the
    // reason in *error (may be null).
    bool Start(std::string* error = nullptr);
    void Stop();
    // Answers on COM<port> from a new terminal: the old one hangs up. The bins, trays and
    // journal stay. Not while another thread uses Control.
    bool MoveTo(int port, std::string* error = nullptr);
    int Port() const { return m_port; }

    std::string LinkPath() const { return m_pty.link; }
    // The line is set as this model expects.
    bool LineSettingsAccepted() const;
    uint64_t BytesReceived() const { return m_bytesReceived; }
    LoaderWorld& World() { return m_world; }

    // The words after "loader" on the control socket; the whole answer.
    //   show                                 model, line, bins, gripper, last command, faults
    //   fault silent [on|off]                answer nothing (bytes are read and dropped)
    //   fault error N                        the next operation fails with error number N
    //                                        (model 2: answers the digit N, 0 to 9)
    //   fault stuck [on|off]                 discs will not come out of the trays
    //   fault full output|reject [on|off]    the bin counts as full
    //   fault empty-input                    the input bin loses its discs
    //   clear-faults
    //   journal [clear]                      the journal's lines (or forget them)
    std::string Control(const std::vector<std::string>& words);

private:
    struct Input {
        uint8_t byte;
        bool counted; // already a "during" byte of an operation
    };
    static constexpr size_t kMaxWaitingInput = 4096;

    void Run();
    // Reads what the program sent within realMs (real ms), into the waiting input; underway:
    // an operation's action runs, so the bytes are its "during" bytes. False when the
    // terminal cannot be waited on.
    bool Receive(int realMs, bool underway);
    void HandleByte(uint8_t byte);
    // Each true when the byte completed its operation.
    bool HandleLetter(uint8_t byte);
    bool HandleDigit(uint8_t byte);
    // The byte belongs to the operation begun before it (the rest of its command).
    bool Continues(uint8_t byte) const;
    void FinishOperation();
    void WatchTrays();
    // The answer to a letter operation: 'X', ' ' or 'E' (setting the error number).
    uint8_t LetterAnswer(LoaderWorld::Result result, int bin);
    char DigitAnswer(LoaderWorld::Result result);
    void Send(const std::string& bytes);
    // Program time, cut short when the loader stops.
    void Wait(uint32_t ms);
    void CloseAll();

    const LoaderSetup m_setup;
    int m_port;
    const std::string m_folder;
    LoaderWorld m_world;

    PublishedPty m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<uint64_t> m_bytesReceived{0};
    LoaderJournal m_journal;
    // The loader's thread only: bytes read and not yet handled, the operation under way.
    std::deque<Input> m_input;
    bool m_operationOpen = false;
    LoaderJournal::Operation m_operation;

    mutable std::mutex m_mutex;
    bool m_silent = false;
    unsigned m_errorNumber = 0;
    char m_state = '0';
    bool m_shake = false;
    bool m_resetPending = false; // 0x03 came, waiting for 'C'
    std::string m_digits;        // digits of a move or of the identity request so far
    char m_lastMoveDigit = '0';
    uint64_t m_moveEndsMs = 0;
    std::string m_lastCommand;
};

} // namespace rvk::emulator
