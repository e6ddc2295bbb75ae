#include "framework/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "framework/Application.h"
#include "framework/UiDispatch.h"

namespace rvk::framework {

namespace {

std::atomic<MessageBoxPresenter*> g_presenter{nullptr};
std::atomic<MessageBoxPresenter*> g_toolkitPresenter{nullptr};

// For runs of the whole program by end-to-end tests: with RVK_MESSAGEBOX_LOG naming a file,
// each box is appended to it as one line (caption, type in hexadecimal and text, separated by
// tabs, with backslash, tab, CR and LF escaped) and answered with its default button instead
// of being shown.
class LogPresenter : public MessageBoxPresenter {
public:
    explicit LogPresenter(std::string path) : m_path(std::move(path)) {}
    int Show(const MessageBoxRequest& request) override {
        std::string line = Escape(request.caption) + "\t";
        char type[16];
        std::snprintf(type, sizeof type, "%08X", request.type);
        line += type;
        line += "\t" + Escape(request.text) + "\n";
        if (FILE* f = std::fopen(m_path.c_str(), "a")) {
            std::fwrite(line.data(), 1, line.size(), f);
            std::fclose(f);
        }
        return DefaultButton(request.type);
    }

private:
    static std::string Escape(const std::string& text) {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
            }
        }
        return out;
    }
    std::string m_path;
};

int Present(const MessageBoxRequest& request) {
    MessageBoxPresenter* presenter = g_presenter.load();
    if (presenter != nullptr) return presenter->Show(request);
    static const char* logPath = std::getenv("RVK_MESSAGEBOX_LOG");
    if (logPath && *logPath) {
        static LogPresenter logPresenter(logPath);
        return logPresenter.Show(request);
    }
    if (MessageBoxPresenter* toolkit = g_toolkitPresenter.load()) return toolkit->Show(request);
    // Nobody to ask: the box goes where a person running the program without windows sees it.
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return DefaultButton(request.type);
}

} // namespace

MessageBoxPresenter* SetMessageBoxPresenter(MessageBoxPresenter* presenter) {
    return g_presenter.exchange(presenter);
}

void SetToolkitMessageBoxPresenter(MessageBoxPresenter* presenter) {
    g_toolkitPresenter.store(presenter);
}

int DefaultButton(uint32_t type) {
    const unsigned index = (type & MB_DEFMASK) >> 8;
    auto pick = [index](std::initializer_list<int> buttons) {
        return index < buttons.size() ? buttons.begin()[index] : buttons.begin()[0];
    };
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return pick({IDOK, IDCANCEL});
    case MB_ABORTRETRYIGNORE:
        return pick({IDABORT, IDRETRY, IDIGNORE});
    case MB_YESNOCANCEL:
        return pick({IDYES, IDNO, IDCANCEL});
    case MB_YESNO:
        return pick({IDYES, IDNO});
    case MB_RETRYCANCEL:
        return pick({IDRETRY, IDCANCEL});
    default:
        return IDOK;
    }
}

int MessageBox(const std::string& text, const std::string& caption, uint32_t type) {
    MessageBoxRequest request{text, caption, type};
    if (Application::IsUiThread()) return Present(request);
    // A worker's box is shown by the user-interface thread; only this thread waits.
    intptr_t answer = 0;
    if (!detail::CallOnUiThread([request] { return static_cast<intptr_t>(Present(request)); },
                                answer))
        return DefaultButton(type);
    return static_cast<int>(answer);
}

} // namespace rvk::framework

namespace rvk::framework {
namespace {
std::mutex g_titleLock;
std::string g_appTitle;
} // namespace

void SetAppTitle(const std::string& title) {
    std::lock_guard<std::mutex> guard(g_titleLock);
    g_appTitle = title;
}

std::string AppTitle() {
    std::lock_guard<std::mutex> guard(g_titleLock);
    return g_appTitle;
}

int AfxMessageBox(const std::string& text, uint32_t type) {
    return MessageBox(text, AppTitle(), type);
}

} // namespace rvk::framework
