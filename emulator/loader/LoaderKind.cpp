/*
 * Ties the autoloader into the bench by registering three callbacks: the parser of its
 * configuration line, a check of its port and its control commands. A parsed line only fills the
 * setup; Start later builds the loader from it, and until that succeeds Control answers with an
 * error. The callbacks capture this object, and the bench's port claims decide whether a number is
 * free, both at the check and on a later move.
 */
#include "LoaderKind.h"

#include "TextCodec.h"

namespace rvk::emulator {

LoaderKind::LoaderKind(Bench& bench, std::string serialFolder)
    : m_bench(bench), m_folder(std::move(serialFolder)) {
    bench.AddEntry("loader", [this](const auto& words, std::string& e) { return Line(words, e); });
    bench.AddCheck([this](std::string& e) { return CheckPort(e); });
    bench.AddVerb("loader", [this](const auto& args) { return Control(args); });
}

bool LoaderKind::Line(const std::vector<std::string>& words, std::string& error) {
    if (m_setup) return error = "only one loader", false;
    LoaderSetup setup;
    if (!ParseLoaderWords(words, setup, error)) return false;
    m_setup = setup;
    return true;
}

// Once every analyzer of the bench has its link: analyzers added later skip the loader's.
bool LoaderKind::CheckPort(std::string& error) {
    if (!m_setup || m_bench.ClaimSerialPort(m_setup->port)) return true;
    error = "loader port COM" + std::to_string(m_setup->port) + " is an analyzer's link";
    return false;
}

bool LoaderKind::Start(std::string& error) {
    if (!m_setup) return true;
    auto loader = std::make_unique<AutoLoader>(m_bench.Bus(), *m_setup, m_folder);
    if (!loader->Start(&error)) return false;
    // Stored after a successful start, so a loader that could not open its port is never reachable
    // from Control.
    m_loader = std::move(loader);
    return true;
}

std::string LoaderKind::Control(const std::vector<std::string>& args) {
    std::lock_guard lock(m_controlLock);
    if (!m_loader) return ErrorAnswer("no loader on this bench");
    if (args.empty() || args[0] != "port") return m_loader->Control(args);
    const auto port = args.size() == 2 ? ParseNumberIn(args[1], 1, 4) : std::nullopt;
    if (!port) return ErrorAnswer("loader port N (N 1-4)");
    const int old = m_loader->Port();
    // The loader already holds its current port, so asking for port 2 while on COM2 claims and
    // releases nothing.
    if (int(*port) != old && !m_bench.ClaimSerialPort(int(*port)))
        return ErrorAnswer("COM" + std::to_string(*port) + " is taken");
    std::string why;
    if (!m_loader->MoveTo(int(*port), &why)) return ErrorAnswer(why);
    if (int(*port) != old) m_bench.ReleaseSerialPort(old);
    return OkAnswer("port=COM" + std::to_string(*port) + "\n");
}

} // namespace rvk::emulator
