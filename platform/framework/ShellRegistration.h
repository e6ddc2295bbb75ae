#pragma once
// Registers a test-file type with the desktop: a MIME type for the extension and a desktop entry
// whose open command starts the program with the file. Written into the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share) at every start; the last program to start owns the
// open command. Only the open command is registered, never a print command.
#include <functional>
#include <string>
#include <vector>

namespace rvk::framework {

struct ShellFileType {
    std::string extension;   // ".rvk"
    std::string typeName;    // "RVKData"
    std::string description; // "RVK Test"
};

class ShellRegistration {
public:
    // appTitle: "RVK" or "RVK2". programPath: absolute path of the program the open command
    // starts.
    ShellRegistration(std::string appTitle, std::string programPath);

    // Writes the MIME type and the desktop entry; files already holding the same text are left
    // untouched. A changed file is followed by its desktop database's update
    // (update-mime-database, update-desktop-database), without which no desktop finds the
    // handler. False when a name or path cannot be written safely, or a file cannot be written.
    bool RegisterShellFileTypes(const ShellFileType& type) const;

    // What runs a database tool: the program and its arguments, no shell. The installed one
    // (the real spawner when none is) is replaced by a test's; the previous is returned.
    using ToolRunner = std::function<void(const std::vector<std::string>& argv)>;
    static ToolRunner SetToolRunner(ToolRunner runner);
    // Starts the program found on the PATH with its output discarded and waits for it; a
    // missing program is no failure (the files are in place either way).
    static void RunTool(const std::vector<std::string>& argv);

    // "application/x-" + the type name in lower case: "application/x-rvkdata".
    static std::string MimeTypeName(const ShellFileType& type);
    static std::string DataHome();
    static std::string DesktopEntryPath(const ShellFileType& type);
    static std::string MimeTypePath(const ShellFileType& type);
    // The running program's own file, for the open command.
    static std::string CurrentProgramPath();

private:
    std::string m_appTitle;
    std::string m_programPath;
};

} // namespace rvk::framework
