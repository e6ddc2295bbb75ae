#pragma once
// A pseudo-terminal published as the symbolic link "COMn" in a folder, where the program's
// serial layer finds it. The emulator keeps the terminal side open itself, so the master never
// sees a hang-up between the program's opens.
#include <string>
#include <termios.h>

namespace rvk::emulator {

struct PublishedPty {
    int master = -1;
    int slave = -1;
    int wake = -1; // an eventfd that wakes the thread serving the master
    std::string terminal;
    std::string link;

    // Opens the pair raw at initialSpeed and publishes folder/COM<portNumber> (the folder is
    // made when missing; only a link left behind is replaced).
    bool Open(const std::string& folder, int portNumber, speed_t initialSpeed, std::string* error);
    // Removes the link when it still names this terminal, and closes everything.
    void Close();
};

} // namespace rvk::emulator
