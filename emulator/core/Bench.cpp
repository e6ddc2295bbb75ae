/*
 * Keeps the registry through which device kinds plug into the emulator, and dispatches bench-file
 * lines, control commands and whole connections through it. Load sends each line to the entry of
 * its first word and then runs the checks; Handle and Serve look up verbs and sessions by first
 * word in the same way. MakeDrive turns a parsed drive line into a device from the registered
 * models. Only the set of serial ports is locked, so registration must be over before several
 * threads use the bench.
 */
#include "Bench.h"

#include "CdDrive.h"
#include "DiscLibrary.h"
#include "TextCodec.h"

namespace rvk::emulator {

Bench::Bench(ScsiBus& bus) : m_bus(bus) {
    // The list is built at each call, so verbs registered after this constructor show up too.
    AddVerb("commands", [this](const std::vector<std::string>&) {
        std::string body;
        for (const std::string& name : OperatorVerbs())
            body += name + "\n";
        return OkAnswer(body);
    });
}

void Bench::AddEntry(const std::string& keyword, Entry entry) {
    m_entries[keyword] = std::move(entry);
}

void Bench::AddCheck(std::function<bool(std::string&)> check) {
    m_checks.push_back(std::move(check));
}

void Bench::AddVerb(const std::string& name, Verb verb, Audience audience) {
    m_verbs[name] = {std::move(verb), audience};
}

void Bench::AddSession(const std::string& word, Session session) {
    m_sessions[word] = std::move(session);
}

void Bench::AddDriveModel(DriveModel model) {
    for (DriveModel& m : m_models)
        if (m.name == model.name) return void(m = std::move(model));
    m_models.push_back(std::move(model));
}

bool Bench::HasDriveModel(const std::string& name) const {
    for (const DriveModel& m : m_models)
        if (m.name == name) return true;
    return false;
}

std::unique_ptr<ScsiDevice> Bench::MakeDrive(const DriveSetup& setup, std::string& error) {
    // Without model= the latest registered model that fits is taken: later ones are narrower.
    const DriveModel* model = nullptr;
    // A model without a fits function can be reached by name only. If models A and B were
    // registered in that order and both fit, B is taken.
    for (auto it = m_models.rbegin(); !model && it != m_models.rend(); ++it)
        if (setup.model.empty() ? it->fits && it->fits(setup.identity) : it->name == setup.model)
            model = &*it;
    if (!model) {
        error = setup.model.empty() ? "no drive model fits this drive"
                                    : "bad value in 'model=" + setup.model + "'";
        return nullptr;
    }
    auto device = model->make(setup, error);
    if (!device) return nullptr;
    // A disc can only go into a CdDrive: for another device a disc= setting is an error, while
    // tray=open is passed over.
    auto* drive = dynamic_cast<CdDrive*>(device.get());
    if (!drive) {
        if (!setup.disc.empty()) {
            error = "only CD drives hold a disc";
            return nullptr;
        }
        return device;
    }
    if (!setup.disc.empty()) {
        auto disc = DiscLibrary::Find(setup.disc, error);
        if (!disc) return nullptr;
        drive->InsertDisc(disc, true);
    }
    // Comes after the insertion, so the disc is already in the drive when the tray opens.
    if (setup.trayOpen) drive->SetTrayOpen(true);
    return device;
}

int Bench::ClaimSerialPort(int number) {
    std::lock_guard lock(m_portsLock);
    // With ports 1, 2 and 4 taken, asking for 0 yields 3 and asking for 4 yields 0.
    if (number == 0) {
        number = 1;
        while (m_ports.count(number))
            ++number;
    } else if (m_ports.count(number)) {
        return 0;
    }
    m_ports.insert(number);
    return number;
}

void Bench::ReleaseSerialPort(int number) {
    std::lock_guard lock(m_portsLock);
    m_ports.erase(number);
}

bool Bench::Load(const std::string& text, std::string& error) {
    auto line = [this](int, const std::vector<std::string>& words, std::string& message) {
        auto entry = m_entries.find(words[0]);
        if (entry == m_entries.end()) return message = "unknown entry '" + words[0] + "'", false;
        return entry->second(std::vector<std::string>(words.begin() + 1, words.end()), message);
    };
    if (!ReadLines(text, true, line, error)) return false;
    // The checks see the complete bench, and the first one that fails ends the load; what the
    // lines added stays.
    for (const auto& check : m_checks)
        if (!check(error)) return false;
    return true;
}

bool Bench::LoadFile(const std::string& path, std::string& error) {
    auto text = ReadTextFile(path, error);
    return text && Load(*text, error);
}

std::string Bench::Handle(const std::vector<std::string>& words) const {
    if (words.empty()) return "error empty command\n";
    auto verb = m_verbs.find(words[0]);
    if (verb == m_verbs.end()) return "error unknown command '" + words[0] + "'\n";
    return verb->second.verb(std::vector<std::string>(words.begin() + 1, words.end()));
}

bool Bench::Serve(SocketConnection& connection, const std::vector<std::string>& words) const {
    auto session = words.empty() ? m_sessions.end() : m_sessions.find(words[0]);
    if (session == m_sessions.end()) return false;
    // Unlike a verb, a session gets its own first word along with the rest.
    session->second(connection, words);
    return true;
}

std::vector<std::string> Bench::OperatorVerbs() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_verbs)
        if (entry.audience == Audience::Operator) names.push_back(name);
    return names;
}

} // namespace rvk::emulator
