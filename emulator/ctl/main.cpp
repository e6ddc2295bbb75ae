// rvk-emulator-ctl: the command-line client of the emulator's control socket.
#include "ControlClient.h"
#include "SocketPath.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace rvk::emulator;

namespace {
// Text only: main does not check the words against this list, so a command the emulator learns
// works through this client at once and needs a new line here just to be documented. The adjacent
// literals join into one string, so each printed line needs its own newline.
const char kHelp[] =
    "usage: rvk-emulator-ctl [--socket PATH] COMMAND [ARGS...]\n"
    "The socket is --socket, else RVK_EMULATOR, else the emulator's default path.\n"
    "A DRIVE is an address H:T[:L] or a drive letter.\n"
    "\n"
    "commands:\n"
    "  drives                       list the drives, one bench line each\n"
    "  add-drive H:T[:L] SETTINGS   add a drive (settings as in a bench file)\n"
    "  remove-drive DRIVE           take a drive off the bus\n"
    "  fault DRIVE KIND [VALUES] [count=N] [opcode=X]\n"
    "                               inject a fault for the next N commands (default 1;\n"
    "                               count=0 clears it), only for opcode X when given:\n"
    "      status S                 request status S\n"
    "      hastat H                 host adapter status H\n"
    "      targstat T               target status T\n"
    "      sense key=K asc=A ascq=Q [ili] [eom] [filemark] [deferred] [info=N] [response=R]\n"
    "      unit-attention [asc=0x29|0x28]\n"
    "      delay MS                 answer after MS ms of program time\n"
    "      hang                     never answer until aborted\n"
    "      no-event                 answer without signalling the completion event\n"
    "  faults DRIVE                 list the armed faults\n"
    "  clear-faults [DRIVE]         clear the faults of one drive or of all\n"
    "  log DRIVE                    the commands the drive received, with their data out\n"
    "  clear-log [DRIVE]            empty the log of one drive or of all\n"
    "  misuse [DRIVE]               commands that did not fit the drive's command table\n"
    "                               (CDB length, data direction), of one drive or of all\n"
    "  clear-misuse [DRIVE]         forget them\n"
    "  letters                      the drive letters in order\n"
    "  commands                     the commands this emulator answers\n"
    "  disc DRIVE insert|swap NAME|FILE   put a shipped disc or a .disc/.cue file in the drive\n"
    "  disc DRIVE remove|show       take the disc out, or show tray, disc and state\n"
    "  tray DRIVE open|close|show   move the tray\n"
    "  lba-fault DRIVE LBA [to=LBA] [key=K] [asc=A] [ascq=Q] [count=N] [opcode=X]\n"
    "                               reads covering the LBAs fail (default medium error 3/11)\n"
    "  clear-lba-faults DRIVE       remove them\n"
    "  corrupt DRIVE LBA [to=LBA] offset=N xor=X\n"
    "                               byte N of every block served there changed by xor X\n"
    "  clear-corrupt DRIVE          remove them\n"
    "  loader show                  the loader: model, line, state, error number, last command,\n"
    "                               bins, gripper, served trays, faults\n"
    "  loader fault silent [on|off] the loader answers nothing\n"
    "  loader fault error N         its next operation fails with error number N (model 2: digit "
    "N)\n"
    "  loader fault stuck [on|off]  discs will not come out of the trays\n"
    "  loader fault full output|reject [on|off]   the bin counts as full\n"
    "  loader fault empty-input     the input bin loses its discs\n"
    "  loader clear-faults          end the loader's faults\n"
    "  loader port N                the loader moves to COM<N>; its old terminal hangs up\n"
    "  loader journal [clear]       the loader's operations (time, bytes, answer, trays after),\n"
    "                               the served trays' toggles and bytes another writer sent\n"
    "                               mid-operation; or forget them\n"
    "  serial DRIVE silent on|off|from-lba=N\n"
    "                               the analyzer's serial link stops its records at once, never,\n"
    "                               or from the first read that reaches sector N\n"
    "  serial DRIVE garble N short|bad   its next N records are cut short or carry bad bytes\n"
    "  serial DRIVE show            the link's record faults, stream and record count\n"
    "  link DRIVE port N            the analyzer's serial link moves to COM<N>; its old\n"
    "                               terminal hangs up\n"
    "  module list                  the USB analog modules, their faults and open state\n"
    "  module fault X [fail-open=yes|no] [late-ms=MS] [silent=yes|no] [partial=N] [burst=N]\n"
    "                               the module of analyzer X fails to open, answers MS ms late,\n"
    "                               answers nothing, cuts its next records reply after N bytes,\n"
    "                               or sends N extra copies of the last record in it\n";
}

// Sends one command and turns the answer into output and an exit code: 0 for success or requested
// help, 1 when the emulator refuses, 2 when no command was given, 3 when no answer came. Scripts
// can tell a refused command from an absent emulator by the code alone.
int main(int argc, char** argv) {
    std::string socketPath;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Options count only before the first command word; from then on everything belongs to the
        // command, even a word that looks like an option. A --socket without a value after it
        // fails this test and becomes a command word itself. Given twice, the last path wins.
        if (words.empty() && arg == "--socket" && i + 1 < argc) {
            socketPath = argv[++i];
        } else if (words.empty() && (arg == "--help" || arg == "-h")) {
            // Help that was asked for is normal output and ends the program before any socket is
            // used; the same text after a missing command goes to stderr.
            std::fputs(kHelp, stdout);
            return 0;
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty()) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    // An empty path, whether the option was absent or given as an empty string, selects the
    // default.
    if (socketPath.empty()) socketPath = DefaultSocketPath();
    // The words stay separate in the vector, so an argument with blanks, such as a file name, is
    // still one word when it is handed over.
    std::string answer = SendControlCommand(socketPath, words);
    // Empty means that no answer came. The path is printed because a wrong socket is as likely a
    // cause as an emulator that is not running.
    if (answer.empty()) {
        std::fprintf(stderr, "rvk-emulator-ctl: no emulator answers on %s\n", socketPath.c_str());
        return 3;
    }
    // The newline is part of the test, so a text that merely begins with ok does not pass. The
    // three characters are a marker and are not printed: "ok" followed by a line "E" prints just
    // the line "E", and a bare marker prints nothing.
    if (answer.compare(0, 3, "ok\n") == 0) {
        std::fputs(answer.c_str() + 3, stdout);
        return 0;
    }
    // Any other answer is the emulator's error text and is passed on unchanged.
    std::fputs(answer.c_str(), stderr);
    return 1;
}
