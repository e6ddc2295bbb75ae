#pragma once
// A document: the data that one or more views show. Plain C++; the windows that show it are
// reached only through CView and CFrameWnd.
//
// A document deletes itself when it closes (m_bAutoDelete), and it closes by itself when its
// last view goes, so the one who closes the last frame never has to know about the document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/CObject.h"

namespace rvk::framework {

class CArchive;
class CDocTemplate;
class CFrameWnd;
class CView;

// The largest file a document opens.
inline constexpr std::size_t kMaxDocumentFile = 16u << 20;

// Iteration over a list: 0 ends it.
using POSITION = std::uintptr_t;

class CDocument : public CObject {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    // Views still attached are detached (they no longer name a document).
    ~CDocument() override;

    // Called for a fresh, empty document: DeleteContents, no file name (the title stays for
    // the template or the document to set) and a cleared modified flag.
    virtual bool OnNewDocument();
    // Loads the document from the file: the whole file (a regular file of at most
    // kMaxDocumentFile bytes) through Serialize, which applies it whole or not at all. False,
    // and the document unchanged, when the file cannot be read ("Failed to open document."),
    // lacks data ("Unexpected file format.") or is refused by the document with its own box.
    virtual bool OnOpenDocument(const std::string& pathName);
    // Stores the document through Serialize and puts the file in place atomically (the old
    // file stays whole on failure: "Failed to save document."); clears the modified flag.
    virtual bool OnSaveDocument(const std::string& pathName);
    // OnSaveDocument for a file that must not exist yet: the file is made under the name only
    // while nothing has it, and nothing is ever replaced. A failure shows no box (the caller
    // says what failed); taken (when given) tells a name already in use from other failures.
    bool SaveNewDocument(const std::string& pathName, bool* taken = nullptr);
    // The document's file format. This base class has none: it refuses every load and store.
    virtual void Serialize(CArchive& ar);
    // The framework's close sequence: every frame that shows one of the views is pre-closed
    // and destroyed (automatic deletion held off meanwhile), then DeleteContents, then the
    // document deletes itself when m_bAutoDelete is set. `this` may be gone on return.
    virtual void OnCloseDocument();
    // Empties the document's data; the document object stays.
    virtual void DeleteContents();
    // The framework's question before a modified document closes: "Save changes to <title>?"
    // (Yes, No, Cancel). Yes saves (DoFileSave); false when the user cancelled or the save
    // failed, so nothing closes and no data is lost.
    virtual bool SaveModified();
    // Saves to the document's path, or as DoSave asks for one when it has none.
    virtual bool DoFileSave();
    // Saves to the path; with an empty one, to the file the save dialog gives (the template's
    // filter and extension, the document's title proposed). The file becomes the document's and
    // joins the recent files. False when the dialog was cancelled or the save failed: the
    // document stays modified.
    virtual bool DoSave(const std::string& pathName);
    // ID_FILE_SAVE and ID_FILE_SAVE_AS.
    void OnFileSave() { DoFileSave(); }
    void OnFileSaveAs() { DoSave({}); }
    // Called for each frame just before the close sequence destroys it.
    virtual void PreCloseFrame(CFrameWnd* frame);

    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }

    // Setting the title retitles the frames that show the document.
    virtual void SetTitle(const std::string& title);
    const std::string& GetTitle() const { return m_strTitle; }
    // The file and, by it, the title; the file joins the application's recent-file list
    // unless addToMru is false.
    virtual void SetPathName(const std::string& pathName, bool addToMru = true);
    const std::string& GetPathName() const { return m_strPathName; }

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    // A view is attached to at most one document; adding it here takes it from another.
    void AddView(CView* view);
    void RemoveView(CView* view);
    // OnUpdate to every attached view except sender, in the order the views were added.
    void UpdateAllViews(CView* sender, uintptr_t hint = 0, void* hintObject = nullptr);

    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& position) const;
    std::size_t GetViewCount() const { return m_viewList.size(); }

    // Numbers the frames that show the document (0 when there is one, else 1..n, the ":n" of
    // their titles) and has each retitle itself.
    void UpdateFrameCounts();

    // Delete the document when it closes or loses its last view.
    bool m_bAutoDelete = true;

protected:
    // A view came or went: when the last one has gone and automatic deletion is on, the
    // document closes.
    virtual void OnChangedViewList();
    // The first step of OnCloseDocument, for documents whose close sequence does more
    // between the frames and the deletion: pre-closes and destroys every frame that shows a
    // view, with automatic deletion held off meanwhile.
    void CloseFrames();

private:
    friend class CDocTemplate;

    std::vector<CView*> m_viewList;
    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
    CDocTemplate* m_pDocTemplate = nullptr;
    // Set during SaveNewDocument: the file is created, not replaced; and whether its name
    // was taken.
    bool m_saveNew = false;
    bool m_nameTaken = false;
};

} // namespace rvk::framework
