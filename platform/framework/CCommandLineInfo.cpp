/*
 * Sorts the arguments into flags and plain parameters and passes each to the virtual ParseParam,
 * which fills in the shell command, file and printer names. The result is complete only after the
 * token marked last.
 */
#include "framework/CCommandLineInfo.h"

#include <strings.h>

namespace rvk::framework {

namespace {
bool Same(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}
} // namespace

void CCommandLineInfo::ParseParam(const std::string& param, bool flag, bool last) {
    if (flag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    // Decided at the last token, even if that is a flag, so a switch such as "p" keeps its own
    // command wherever the file name stands.
    if (last && m_nShellCommand == FileNew && !m_strFileName.empty()) m_nShellCommand = FileOpen;
}

void CCommandLineInfo::ParseParamFlag(const std::string& flag) {
    if (Same(flag, "pt")) {
        m_nShellCommand = FilePrintTo;
        m_printToNames = 0;
    } else if (Same(flag, "p")) {
        m_nShellCommand = FilePrint;
    } else if (Same(flag, "dde")) {
        m_nShellCommand = FileDDE;
    } else if (Same(flag, "Embedding")) {
        m_bRunEmbedded = true;
        m_bShowSplash = false;
    } else if (Same(flag, "Automation")) {
        m_bRunAutomated = true;
        m_bShowSplash = false;
    }
}

void CCommandLineInfo::ParseParamNotFlag(const std::string& param) {
    if (m_strFileName.empty()) {
        // For "-pt a.txt P D X" the file is a.txt and P, D and X become printer, driver and port;
        // further parameters are dropped.
        m_strFileName = param;
    } else if (m_nShellCommand == FilePrintTo && m_printToNames < 3) {
        std::string* names[3] = {&m_strPrinterName, &m_strDriverName, &m_strPortName};
        *names[m_printToNames++] = param;
    }
}

void ParseCommandLine(const std::vector<std::string>& arguments, CCommandLineInfo& info) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // "/" also begins every absolute path here: a token with a further "/" is a path.
        const bool flag =
            !a.empty() && (a[0] == '-' || (a[0] == '/' && a.find('/', 1) == std::string::npos));
        info.ParseParam(flag ? a.substr(1) : a, flag, i + 1 == arguments.size());
    }
}

void ParseCommandLine(int argc, char** argv, CCommandLineInfo& info) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    ParseCommandLine(arguments, info);
}

} // namespace rvk::framework
