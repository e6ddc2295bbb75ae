/*
 * Answers a program's bytes on a pseudo-terminal as a disc loader would. Start opens the terminal
 * and runs a worker thread, which reads bytes into m_input through Receive. HandleByte takes them
 * one at a time, groups them into operations and passes them to HandleLetter or HandleDigit, which
 * move discs in m_world and reply through Send; FinishOperation then journals the operation. The
 * queue and the open operation belong to the worker, while the fields declared after m_mutex are
 * shared with Control and used under that lock.
 */
#include "AutoLoader.h"

#include "PublishedPty.h"
#include "TextCodec.h"
#include "sync/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace rvk::emulator {
namespace {

// Gives exactly length characters, the last one a carriage return, so length must be at least 1. A
// 22-character identity at length 26 gets three spaces and then the return.
std::string Padded(std::string text, size_t length) {
    text.resize(length, ' ');
    text[length - 1] = '\r';
    return text;
}

const std::string kModel2Identity = "Ferret2 Controller";

std::string CommandText(uint8_t byte) {
    if (byte > 0x20 && byte < 0x7F) return std::string(1, char(byte));
    return HexByte(byte);
}

} // namespace

AutoLoader::AutoLoader(ScsiBus& bus, const LoaderSetup& setup, std::string folder)
    : m_setup(setup), m_port(setup.port), m_folder(std::move(folder)), m_world(bus, setup) {}

AutoLoader::~AutoLoader() {
    Stop();
}

bool AutoLoader::Start(std::string* error) {
    auto fail = [&](std::string why) {
        CloseAll();
        if (error) *error = std::move(why);
        return false;
    };
    if (m_thread.joinable()) return true;
    if (m_port < 1 || m_port > 4) return fail("port number must be 1 to 4");
    if (m_folder.empty()) return fail("no folder for the loader's port");

    std::string why;
    // 1200 baud is no model's speed, so LineSettingsAccepted refuses a line still at it until the
    // program sets its own.
    if (!m_pty.Open(m_folder, m_port, B1200, &why)) return fail(why);

    WatchTrays();
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void AutoLoader::Stop() {
    if (m_thread.joinable()) {
        // The flag goes up before the wake descriptor is written, so a worker roused from poll
        // already finds it set. Without the write, an idle worker would notice only when its 100
        // ms poll ran out.
        m_stopping = true;
        if (m_pty.wake >= 0) {
            uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(m_pty.wake, &one, sizeof one);
        }
        // The worker is joined first because it registers the tray callback again at each new
        // operation and uses the terminal's descriptors until it ends.
        m_thread.join();
        m_world.UnwatchTrays();
    }
    CloseAll();
}

bool AutoLoader::MoveTo(int port, std::string* error) {
    Stop();
    m_port = port;
    return Start(error);
}

void AutoLoader::WatchTrays() {
    m_world.WatchTrays(
        [this](char letter, bool open) { m_journal.AddTray(rvk::sync::NowMs(), letter, open); });
}

void AutoLoader::CloseAll() {
    m_pty.Close();
}

// The master side of a pseudo-terminal shows the settings the program made on its own side. Only
// the output speed, character size, parity and stop bits are compared.
bool AutoLoader::LineSettingsAccepted() const {
    termios t{};
    if (m_pty.master < 0 || tcgetattr(m_pty.master, &t) != 0) return false;
    const speed_t speed = m_setup.model == 1 ? B38400 : B9600;
    return cfgetospeed(&t) == speed && (t.c_cflag & CSIZE) == CS8 &&
           !(t.c_cflag & (PARENB | PARODD | CMSPAR | CSTOPB));
}

// Waits in slices of at most 50 ms so that a stop is noticed soon: 120 ms with nothing arriving
// takes about 50, 50 and 20. If bytes end a slice early, the rest is worked out anew from end.
void AutoLoader::Wait(uint32_t ms) {
    // What comes meanwhile is read (to see when it came) and handled after the move.
    const uint64_t end = rvk::sync::NowMs() + ms;
    for (uint64_t now = rvk::sync::NowMs(); !m_stopping && now < end; now = rvk::sync::NowMs()) {
        const uint32_t slice = uint32_t(std::min<uint64_t>(end - now, 50));
        if (!Receive(rvk::sync::Clock::Instance().RealPollTimeout(slice), true))
            rvk::sync::SleepMs(slice);
    }
}

void AutoLoader::Send(const std::string& bytes) {
    {
        std::lock_guard lock(m_mutex);
        // Silence set during a move also holds back that move's answer, and the journal shows none
        // because the answer is recorded below this check.
        if (m_silent) return;
    }
    m_operation.answer = m_operation.answer.value_or("") + bytes;
    size_t done = 0;
    // The terminal may take only part of the bytes, so the rest is retried from done. The 200
    // waits of up to 10 ms add up to about two seconds, after which the remainder is dropped.
    for (int tries = 0; done < bytes.size() && tries < 200 && !m_stopping; ++tries) {
        ssize_t n = write(m_pty.master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        pollfd p{m_pty.master, POLLOUT, 0};
        poll(&p, 1, 10);
    }
}

void AutoLoader::Run() {
    while (!m_stopping) {
        if (m_input.empty()) {
            if (!Receive(100, false)) break;
            continue;
        }
        const uint8_t byte = m_input.front().byte;
        // Taken off the queue before it is handled, because FinishOperation counts the bytes still
        // queued as another writer's.
        m_input.pop_front();
        HandleByte(byte);
    }
}

bool AutoLoader::Receive(int realMs, bool underway) {
    // With the queue full, the terminal is not polled for input, so further bytes stay there until
    // the worker catches up. One read may pass the limit by up to 255 bytes.
    const bool room = m_input.size() < kMaxWaitingInput;
    pollfd fds[2] = {{m_pty.master, short(room ? POLLIN : 0), 0}, {m_pty.wake, POLLIN, 0}};
    const int ready = poll(fds, 2, realMs);
    if (ready < 0) return errno == EINTR;
    if (ready == 0 || m_stopping || !(fds[0].revents & POLLIN)) return true;
    uint8_t bytes[256];
    ssize_t n = read(m_pty.master, bytes, sizeof bytes);
    if (n <= 0) return true;
    m_bytesReceived += uint64_t(n);
    bool silent;
    {
        std::lock_guard lock(m_mutex);
        silent = m_silent;
    }
    // Both checks come after the read, so refused bytes are used up and not answered later. When
    // both apply, the journal gives "silent" as the reason.
    if (silent || !LineSettingsAccepted()) {
        m_journal.AddIgnored(rvk::sync::NowMs(),
                             std::string(reinterpret_cast<const char*>(bytes), size_t(n)),
                             silent ? "silent" : "line");
        return true;
    }
    for (ssize_t i = 0; i < n; ++i) {
        // A byte read during a move is marked as counted, so that FinishOperation does not add it
        // to during a second time.
        m_input.push_back({bytes[i], underway});
        if (underway) m_operation.during += char(bytes[i]);
    }
    return true;
}

bool AutoLoader::Continues(uint8_t byte) const {
    const std::string& bytes = m_operation.bytes;
    if (m_setup.model != 2) return bytes == "\x03" && byte == 'C';
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return digit(char(byte)) && std::all_of(bytes.begin(), bytes.end(), digit);
}

void AutoLoader::HandleByte(uint8_t byte) {
    // An unfinished command is journaled before the new byte opens the next operation, so 0x03
    // followed by 'V' gives two entries, the first without an answer.
    if (m_operationOpen && !Continues(byte)) FinishOperation();
    if (!m_operationOpen) {
        WatchTrays(); // drives added since are watched too
        m_operation = {};
        m_operation.startMs = rvk::sync::NowMs();
        m_operationOpen = true;
    }
    m_operation.bytes += char(byte);
    if (m_setup.model == 2 ? HandleDigit(byte) : HandleLetter(byte)) FinishOperation();
}

void AutoLoader::FinishOperation() {
    m_operation.endMs = rvk::sync::NowMs();
    // Bytes that were waiting when the answer went out came before it: another writer's.
    if (m_operation.answer)
        for (Input& in : m_input)
            if (!in.counted) {
                // The byte stays queued and is still handled; the flag keeps it from being listed
                // under the next operation too.
                in.counted = true;
                m_operation.during += char(in.byte);
            }
    m_operation.trays = m_world.TraysText();
    m_journal.AddOperation(m_operation);
    m_operationOpen = false;
}

// Only an 'E' changes the error number; 'X' and ' ' leave the older one for 'S'. A full output bin
// gives 'E' with 0xA0, an empty input bin just the space.
uint8_t AutoLoader::LetterAnswer(LoaderWorld::Result result, int bin) {
    using R = LoaderWorld::Result;
    unsigned number = 0;
    switch (result) {
    case R::Done:
        return 'X';
    case R::SourceEmpty:
        if (bin == LoaderWorld::kInputBin) return ' ';
        number = 0x30;
        break;
    case R::NoTrayOpen:
        number = 0x90;
        break;
    case R::CannotRemove:
        number = 0xB0;
        break;
    case R::BinFull:
        number = bin == LoaderWorld::kRejectBin ? 0x50 : 0xA0;
        break;
    case R::GripperBusy:
    case R::GripperEmpty:
        number = 0x60;
        break;
    case R::ArmedError:
        number = m_world.TakeArmedError().value_or(0);
        break;
    }
    std::lock_guard lock(m_mutex);
    m_errorNumber = number;
    return 'E';
}

// m_mutex is held in short blocks and not across Wait, Send or LetterAnswer, since the last two
// lock it themselves and one thread cannot lock a std::mutex twice.
bool AutoLoader::HandleLetter(uint8_t byte) {
    bool resetPending;
    {
        std::lock_guard lock(m_mutex);
        resetPending = m_resetPending;
        // Any byte but 0x03 clears the pending reset, so 'C' counts only directly after 0x03. A
        // lone 'C' gets no answer and leaves m_lastCommand as it was.
        m_resetPending = byte == 0x03;
        if (byte == 0x03) return false; // the reset's 'C' follows
        if (byte != 'C' || resetPending)
            m_lastCommand = resetPending ? "0x03 C" : CommandText(byte);
    }
    auto setState = [&](char state) {
        std::lock_guard lock(m_mutex);
        m_state = state;
    };
    const uint32_t move = m_setup.moveMs;
    switch (byte) {
    case 'V': {
        std::string id =
            m_setup.model == 1 ? "\"Mediatechnics\" AL-1 V1.00" : "ROBOTICS LCB-014 V2.10";
        Send(Padded(id, kIdentityLength));
        return true;
    }
    case 'C':
        if (!resetPending) return true;
        {
            std::lock_guard lock(m_mutex);
            m_errorNumber = 0;
            m_state = '0';
        }
        m_world.TakeArmedError();
        return true;
    case 'M': {
        char state;
        {
            std::lock_guard lock(m_mutex);
            state = m_state;
        }
        Send(std::string("M") + state);
        return true;
    }
    case 'F':
        Send("X");
        return true;
    case 'E': {
        {
            std::lock_guard lock(m_mutex);
            m_errorNumber = 0;
        }
        Send("X");
        return true;
    }
    case 'S': {
        unsigned number;
        {
            std::lock_guard lock(m_mutex);
            number = m_errorNumber;
        }
        char text[8];
        std::snprintf(text, sizeof text, "%02X", number & 0xFF);
        Send(text);
        return true;
    }
    case 'T': {
        if (m_setup.model != 3) return true;
        char digit;
        {
            std::lock_guard lock(m_mutex);
            m_shake = !m_shake;
            digit = m_shake ? '1' : '0';
        }
        Send(std::string(1, digit));
        return true;
    }
    case 'I': {
        // The disc moves only after the wait, so until then the bins and trays show the old state.
        // A stop cuts the wait short but Load still runs; Send then writes nothing.
        Wait(move);
        auto r = m_world.Load(LoaderWorld::kInputBin);
        if (r == LoaderWorld::Result::Done) setState('0');
        Send(std::string(1, char(LetterAnswer(r, LoaderWorld::kInputBin))));
        return true;
    }
    case 'A': {
        Wait(move);
        auto r = m_world.Unload(LoaderWorld::kOutputBin);
        if (r == LoaderWorld::Result::Done) setState('2');
        Send(std::string(1, char(LetterAnswer(r, LoaderWorld::kOutputBin))));
        return true;
    }
    case 'G': {
        Wait(move);
        auto r = m_world.Grip();
        if (r == LoaderWorld::Result::Done) setState('2');
        // No bin takes part in a grip; naming one other than the input bin makes an empty tray
        // answer 'E' with 0x30 rather than a space.
        Send(std::string(1, char(LetterAnswer(r, LoaderWorld::kOutputBin))));
        return true;
    }
    case 'R': {
        Wait(move);
        // The second step of a reject drops the gripped disc; alone it takes the tray's.
        auto r = m_world.GripperHolds() ? m_world.Drop(LoaderWorld::kRejectBin)
                                        : m_world.Unload(LoaderWorld::kRejectBin);
        if (r == LoaderWorld::Result::Done) setState('2');
        Send(std::string(1, char(LetterAnswer(r, LoaderWorld::kRejectBin))));
        return true;
    }
    default:
        return true;
    }
}

char AutoLoader::DigitAnswer(LoaderWorld::Result result) {
    using R = LoaderWorld::Result;
    switch (result) {
    case R::Done:
        return '0';
    case R::SourceEmpty:
    case R::CannotRemove:
        return '1';
    case R::ArmedError:
        return char('0' + m_world.TakeArmedError().value_or(1) % 10);
    default:
        return '6';
    }
}

bool AutoLoader::HandleDigit(uint8_t byte) {
    if (byte == 'X' || byte == 'R') {
        {
            std::lock_guard lock(m_mutex);
            m_lastCommand = std::string(1, char(byte));
            m_digits.clear();
        }
        if (byte == 'X') {
            Send(kModel2Identity);
            return true;
        }
        uint64_t now = rvk::sync::NowMs(), end;
        char digit;
        {
            std::lock_guard lock(m_mutex);
            end = m_moveEndsMs;
            digit = m_lastMoveDigit;
        }
        // Before the first move the end time is 0, so '0' goes out at once. A 3000 ms move ends
        // 1500 ms after its answer, so an 'R' handled 500 ms after that answer waits 1000.
        if (end > now) Wait(uint32_t(end - now));
        Send(std::string(1, digit));
        return true;
    }
    if (byte < '0' || byte > '9') return true;
    std::string digits;
    {
        std::lock_guard lock(m_mutex);
        m_digits += char(byte);
        digits = m_digits;
    }
    // The first digit settles the length: '0' starts a four-digit request, any other a two-digit
    // move. Returning false keeps the operation open for the rest.
    const bool identity = digits[0] == '0';
    if (digits.size() < (identity ? 4u : 2u)) return false;
    {
        std::lock_guard lock(m_mutex);
        m_digits.clear();
        m_lastCommand = digits;
    }
    if (identity) {
        if (digits == "0201") Send(kModel2Identity);
        return true;
    }
    // '4' to '7' become 1 to 4, and 0 means no bin. So "14" unloads to bin 1, "71" loads from bin
    // 4, and "45" makes neither call and keeps NoTrayOpen, which is answered with '6'.
    auto bin = [](char c) { return c >= '4' && c <= '7' ? c - '3' : 0; };
    const char from = digits[0], to = digits[1];
    Wait(m_setup.moveMs / 2);
    LoaderWorld::Result r = LoaderWorld::Result::NoTrayOpen;
    if (from == '1' && bin(to))
        r = m_world.Unload(bin(to));
    else if (bin(from) && to == '1')
        r = m_world.Load(bin(from));
    // Anything else (a bin to a bin, an unknown position) cannot be done: try again.
    char answer = DigitAnswer(r);
    {
        std::lock_guard lock(m_mutex);
        m_lastMoveDigit = answer;
        m_moveEndsMs = rvk::sync::NowMs() + (m_setup.moveMs - m_setup.moveMs / 2);
    }
    Send(std::string(1, answer));
    return true;
}

std::string AutoLoader::Control(const std::vector<std::string>& words) {
    auto error = [](const std::string& why) { return "error " + why + "\n"; };
    // The word may be left out: "fault silent" and "fault silent on" both give true. Any other
    // word, or one too many, is refused.
    auto onOff = [&](size_t at, bool& value) {
        if (words.size() == at) return value = true, true;
        if (words.size() != at + 1) return false;
        if (words[at] == "on") return value = true, true;
        if (words[at] == "off") return value = false, true;
        return false;
    };
    if (words.empty()) return error("loader needs show, fault, clear-faults or journal");
    if (words[0] == "journal") {
        if (words.size() == 1) return "ok\n" + m_journal.Text();
        if (words.size() == 2 && words[1] == "clear") {
            m_journal.Clear();
            return "ok\n";
        }
        return error("journal [clear]");
    }
    if (words[0] == "show" && words.size() == 1) {
        std::lock_guard lock(m_mutex);
        std::string text = "ok\n";
        text += "model=" + std::to_string(m_setup.model) + " port=COM" + std::to_string(m_port) +
                " line=" + (LineSettingsAccepted() ? "ok" : "wrong") +
                " silent=" + (m_silent ? "yes" : "no") + " state=" + m_state +
                " error=" + HexByte(m_errorNumber) + " shake=" + (m_shake ? "1" : "0") +
                " last=" + (m_lastCommand.empty() ? std::string("none") : m_lastCommand) + "\n";
        return text + m_world.Describe();
    }
    if (words[0] == "clear-faults" && words.size() == 1) {
        m_world.ClearFaults();
        std::lock_guard lock(m_mutex);
        m_silent = false;
        return "ok\n";
    }
    if (words[0] != "fault" || words.size() < 2) return error("unknown loader command");
    const std::string& kind = words[1];
    bool on = true;
    if (kind == "silent") {
        if (!onOff(2, on)) return error("fault silent [on|off]");
        std::lock_guard lock(m_mutex);
        m_silent = on;
    } else if (kind == "error") {
        // Model 2 answers the number itself as one digit, so its range ends at 9; the others
        // report it through 'S' as two hexadecimal digits.
        auto n = words.size() == 3 ? ParseNumberIn(words[2], 0, m_setup.model == 2 ? 9 : 255)
                                   : std::nullopt;
        if (!n)
            return error(m_setup.model == 2 ? "fault error needs a digit 0-9"
                                            : "fault error needs a number 0-255");
        m_world.ArmError(unsigned(*n));
    } else if (kind == "stuck") {
        if (!onOff(2, on)) return error("fault stuck [on|off]");
        m_world.SetStuck(on);
    } else if (kind == "full") {
        if (words.size() < 3 || (words[2] != "output" && words[2] != "reject") || !onOff(3, on))
            return error("fault full output|reject [on|off]");
        m_world.SetForcedFull(
            words[2] == "output" ? LoaderWorld::kOutputBin : LoaderWorld::kRejectBin, on);
    } else if (kind == "empty-input" && words.size() == 2) {
        m_world.EmptyBin(LoaderWorld::kInputBin);
    } else {
        return error("unknown loader fault '" + kind + "'");
    }
    return "ok\n";
}

} // namespace rvk::emulator
