#pragma once
// The print-dialog seam for tests: answers the print, page-setup and preview dialogs from a
// queue and records each one. A preview draws its pages into recording DCs of paper's size,
// kept for the test. Installs itself while it lives.
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "framework/CRecordingDC.h"
#include "framework/PrintSystem.h"

namespace rvk::framework {

class PrintDialogScript : public PrintDialogPresenter {
public:
    struct Reply {
        int id = 1; // IDOK
        // Print: the page range chosen (0: all).
        unsigned fromPage = 0;
        unsigned toPage = 0;
        // The destination chosen; none keeps the offered one.
        std::optional<PrintTarget> target;
    };
    struct Shown {
        PrintDialogRequest::Kind kind;
        unsigned minPage;
        unsigned maxPage;
        PrintTarget offered;
        int answer;
    };

    PrintDialogScript();
    ~PrintDialogScript() override;

    void Answer(Reply reply) { m_replies.push_back(std::move(reply)); }
    void Answer(int id) { m_replies.push_back(Reply{id, 0, 0, std::nullopt}); }
    // Dialogs past the queued answers are cancelled.

    const std::vector<Shown>& Dialogs() const { return m_shown; }
    // The pages the last preview drew, one DC each.
    const std::vector<std::unique_ptr<CRecordingDC>>& PreviewPages() const { return m_pages; }

    int Show(PrintDialogRequest& request) override;

private:
    std::deque<Reply> m_replies;
    std::vector<Shown> m_shown;
    std::vector<std::unique_ptr<CRecordingDC>> m_pages;
    std::unique_ptr<CRecordingDC> m_begin;
    PrintDialogPresenter* m_previous = nullptr;
};

} // namespace rvk::framework
