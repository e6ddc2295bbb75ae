#include "framework/CDocument.h"

#include "framework/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/AtomicReplace.h"
#include "framework/CArchive.h"
#include "framework/FileDialog.h"

#include "framework/CDocTemplate.h"
#include "framework/CFrameWnd.h"
#include "framework/CRecentFileList.h"
#include "framework/CView.h"

namespace rvk::framework {

IMPLEMENT_DYNAMIC(CDocument, CObject)

CDocument::CDocument() = default;

CDocument::~CDocument() {
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
    m_viewList.clear();
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

bool CDocument::OnNewDocument() {
    DeleteContents();
    // A new document has no file yet: a save must never land on the file loaded before.
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

namespace {

// The whole of a regular file. Opened without blocking, so that a FIFO or a device named
// like a document never hangs the program, and refused past the bound before it is read.
bool ReadDocumentFile(const std::string& path, std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kMaxDocumentFile;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        // A file that grows meanwhile is read as far as its size was; one that shrinks fails.
        while (ok && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += size_t(n);
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

bool CDocument::OnOpenDocument(const std::string& pathName) {
    std::vector<uint8_t> bytes;
    if (!ReadDocumentFile(pathName, bytes)) {
        AfxMessageBox("Failed to open document.", MB_ICONEXCLAMATION);
        return false;
    }
    CArchive ar(CArchive::load, pathName, std::move(bytes));
    Serialize(ar);
    if (ar.GetError() == CArchive::endOfFile)
        AfxMessageBox("Unexpected file format.", MB_ICONEXCLAMATION);
    if (ar.Failed()) return false;
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const std::string& pathName) {
    CArchive ar(CArchive::store, pathName);
    Serialize(ar);
    if (ar.Failed()) return false;
    const std::vector<uint8_t>& bytes = ar.Bytes();
    const std::string contents(bytes.begin(), bytes.end());
    if (m_saveNew) {
        if (!CreateNewFile(pathName, contents, &m_nameTaken)) return false;
    } else if (!ReplaceFile(pathName, contents)) {
        AfxMessageBox("Failed to save document.", MB_ICONEXCLAMATION);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::SaveNewDocument(const std::string& pathName, bool* taken) {
    m_saveNew = true;
    m_nameTaken = false;
    const bool saved = OnSaveDocument(pathName);
    m_saveNew = false;
    if (taken) *taken = !saved && m_nameTaken;
    return saved;
}

void CDocument::Serialize(CArchive& ar) {
    ar.Fail(CArchive::refused);
}

void CDocument::CloseFrames() {
    // Destroying a frame takes its views with it; the last one going must not delete the
    // document under the caller.
    const bool autoDelete = m_bAutoDelete;
    m_bAutoDelete = false;
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (!frame) {
            RemoveView(view);
            continue;
        }
        PreCloseFrame(frame);
        frame->DestroyWindow();
        // A frame that kept the view (it was not the view's window) lets go of it here, so
        // the loop always ends.
        if (!m_viewList.empty() && m_viewList.front() == view) RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
}

void CDocument::OnCloseDocument() {
    CloseFrames();
    DeleteContents();
    if (m_bAutoDelete) delete this;
}

bool CDocument::SaveModified() {
    if (!IsModified()) return true;
    const std::string name = GetTitle().empty() ? std::string("Untitled") : GetTitle();
    switch (MessageBox("Save changes to " + name + "?", {}, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return false;
    case IDYES:
        return DoFileSave();
    default:
        return true;
    }
}

bool CDocument::DoFileSave() {
    return DoSave(GetPathName());
}

bool CDocument::DoSave(const std::string& pathName) {
    std::string path = pathName;
    if (path.empty()) {
        FileDialogRequest request;
        request.open = false;
        std::string name, pattern;
        if (m_pDocTemplate && m_pDocTemplate->GetDocString(name, CDocTemplate::filterName) &&
            m_pDocTemplate->GetDocString(pattern, CDocTemplate::filterExt) && !pattern.empty()) {
            request.filters.push_back({name, "*" + pattern});
            request.defaultExtension = pattern.substr(pattern.find_first_not_of('.'));
        }
        request.fileName = GetPathName().empty() ? GetTitle() : GetPathName();
        const std::optional<std::string> chosen = ShowFileDialog(request);
        if (!chosen || chosen->empty()) return false;
        path = *chosen;
    }
    if (!OnSaveDocument(path)) return false;
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

void CDocument::DeleteContents() {}

void CDocument::PreCloseFrame(CFrameWnd*) {}

void CDocument::SetTitle(const std::string& title) {
    m_strTitle = title;
    UpdateFrameCounts();
}

void CDocument::SetPathName(const std::string& pathName, bool addToMru) {
    m_strPathName = pathName;
    if (addToMru)
        if (CRecentFileList* list = CRecentFileList::ForApplication()) list->Add(pathName);
    // The title is the file's name without its folders and, as the desktop shows a known type,
    // without its extension.
    const auto slash = pathName.find_last_of('/');
    std::string name = slash == std::string::npos ? pathName : pathName.substr(slash + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    SetTitle(name);
}

void CDocument::AddView(CView* view) {
    if (!view || view->m_pDocument == this) return;
    if (view->m_pDocument) view->m_pDocument->RemoveView(view);
    m_viewList.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
    const auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end()) return;
    m_viewList.erase(it);
    view->m_pDocument = nullptr;
    OnChangedViewList(); // may delete this
}

void CDocument::OnChangedViewList() {
    if (m_viewList.empty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateAllViews(CView* sender, uintptr_t hint, void* hintObject) {
    // A view may close views while it handles the update; those that left are skipped.
    const std::vector<CView*> views = m_viewList;
    for (CView* view : views) {
        if (view == sender) continue;
        if (std::find(m_viewList.begin(), m_viewList.end(), view) == m_viewList.end()) continue;
        view->OnUpdate(sender, hint, hintObject);
    }
}

POSITION CDocument::GetFirstViewPosition() const {
    return m_viewList.empty() ? 0 : 1;
}

CView* CDocument::GetNextView(POSITION& position) const {
    if (position == 0 || position > m_viewList.size()) {
        position = 0;
        return nullptr;
    }
    CView* view = m_viewList[position - 1];
    position = position < m_viewList.size() ? position + 1 : 0;
    return view;
}

void CDocument::UpdateFrameCounts() {
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_viewList) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i]->m_nWindow = frames.size() == 1 ? 0 : static_cast<int>(i + 1);
    for (CFrameWnd* frame : frames)
        frame->OnUpdateFrameTitle(true);
}

} // namespace rvk::framework
