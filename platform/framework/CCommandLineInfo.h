#pragma once
// The framework's command-line information: the program's arguments are split into tokens;
// one that begins with "-", or with "/" and holds no further "/" (absolute paths begin with
// "/" too), is a flag and reaches ParseParam without that character.
// The framework's own handling takes its standard switches and the first plain parameter as
// the file to open.
#include <string>
#include <vector>

namespace rvk::framework {

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, FileNothing };

    virtual ~CCommandLineInfo() = default;
    virtual void ParseParam(const std::string& param, bool flag, bool last);

    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::string m_strPrinterName, m_strDriverName, m_strPortName;
    bool m_bShowSplash = true;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;

private:
    void ParseParamFlag(const std::string& flag);
    void ParseParamNotFlag(const std::string& param);
    ShellCommand m_pending = FileNew; // a print-to switch waiting for its three names
    int m_printToNames = 0;
};

// Hands every argument after the program name to info, in order.
void ParseCommandLine(int argc, char** argv, CCommandLineInfo& info);
void ParseCommandLine(const std::vector<std::string>& arguments, CCommandLineInfo& info);

} // namespace rvk::framework
