#pragma once
// The emulator's bench: the bus and the device kinds on it. Each kind registers here what it
// adds: its bench-file entries, its control commands, the connections it serves itself, its
// drive models and the serial ports it takes. The bench file and the control socket are read
// through these registrations only, so a new kind is one more registration.
//
// Registration happens before the bench is loaded and served; afterwards the registry is only
// read, from any thread.
#include "BenchFile.h"
#include "ScsiBus.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace rvk::emulator {

class SocketConnection;

// A drive model a drive line may name (model=NAME).
struct DriveModel {
    std::string name;
    // Chosen for a drive line without model= when true; models are asked in registration order.
    std::function<bool(const DriveIdentity&)> fits;
    // The bare device (no disc yet); null with a message when it cannot be made.
    std::function<std::unique_ptr<ScsiDevice>(const DriveSetup&, std::string&)> make;
};

class Bench {
public:
    // Answers "commands": the operator commands registered, one a line.
    explicit Bench(ScsiBus& bus);
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    ScsiBus& Bus() { return m_bus; }

    // A bench-file entry: the words after the keyword; false with the message for its line.
    using Entry = std::function<bool(const std::vector<std::string>&, std::string&)>;
    void AddEntry(const std::string& keyword, Entry entry);
    // Run once the whole file has been read, in registration order; false with a message.
    void AddCheck(std::function<bool(std::string&)> check);

    // A control command: the words after its name; the whole answer ("ok\n..." or "error ...\n").
    // Operator commands are those rvk-emulator-ctl lists; library ones are the questions the
    // emulator's own libraries ask.
    using Verb = std::function<std::string(const std::vector<std::string>&)>;
    enum class Audience { Operator, Library };
    void AddVerb(const std::string& name, Verb verb, Audience audience = Audience::Operator);

    // A connection whose first word is this, served by the kind until it ends.
    using Session = std::function<void(SocketConnection&, const std::vector<std::string>&)>;
    void AddSession(const std::string& word, Session session);

    // A model replaces the one of the same name and keeps its place in the order.
    void AddDriveModel(DriveModel model);
    bool HasDriveModel(const std::string& name) const;
    // The drive a drive line describes: its model's device with its disc in the closed tray
    // and ready (or the tray open); null with a message.
    std::unique_ptr<ScsiDevice> MakeDrive(const DriveSetup& setup, std::string& error);

    // The serial ports COM1, COM2, ...: a number of its own for whoever asks (0: the lowest
    // free one); 0 when the number asked for is taken.
    int ClaimSerialPort(int number = 0);
    // The number is free again (its owner moved or went).
    void ReleaseSerialPort(int number);

    // Every line of the text through its entry, then the checks. On an error the message names
    // the line ("line 3: ...") and the bench holds what came before it.
    bool Load(const std::string& text, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);

    // One control command line.
    std::string Handle(const std::vector<std::string>& words) const;
    // Serves a connection whose first word a kind registered; false when none did.
    bool Serve(SocketConnection& connection, const std::vector<std::string>& words) const;
    // The operator commands, in name order.
    std::vector<std::string> OperatorVerbs() const;

private:
    struct VerbEntry {
        Verb verb;
        Audience audience;
    };

    ScsiBus& m_bus;
    std::map<std::string, Entry> m_entries;
    std::vector<std::function<bool(std::string&)>> m_checks;
    std::map<std::string, VerbEntry> m_verbs;
    std::map<std::string, Session> m_sessions;
    std::vector<DriveModel> m_models;
    mutable std::mutex m_portsLock; // drives added while serving take ports too
    std::set<int> m_ports;
};

} // namespace rvk::emulator
