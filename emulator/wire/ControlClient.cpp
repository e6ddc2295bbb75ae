/*
 * Quotes the words into one line, sends it on a fresh connection and reads until the emulator ends
 * the stream, which is what marks the answer as complete.
 */
#include "ControlClient.h"

#include "SocketConnection.h"
#include "TextCodec.h"

namespace rvk::emulator {

std::string SendControlCommand(const std::string& socketPath,
                               const std::vector<std::string>& words) {
    SocketConnection connection;
    if (!connection.Connect(socketPath)) return {};
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        line += QuoteWord(word);
    }
    if (!connection.WriteLine(line)) return {};
    return connection.ReadAll();
}

} // namespace rvk::emulator
