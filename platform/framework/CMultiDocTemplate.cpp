/*
 * Opens documents for a template and lists those that are open. Opening creates the document, then
 * its frame, then fills the document as new or from a path, and shows the frame last, so a failure
 * on the way returns null with nothing shown by InitialUpdateFrame.
 */
#include "framework/CMultiDocTemplate.h"

#include <algorithm>

#include "framework/CDocument.h"
#include "framework/CFrameWnd.h"

namespace rvk::framework {

IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CMultiDocTemplate::CMultiDocTemplate(std::string resourceString, const CRuntimeClass* docClass,
                                     const CRuntimeClass* frameClass,
                                     const CRuntimeClass* viewClass)
    : CDocTemplate(std::move(resourceString), docClass, frameClass, viewClass) {}

// Documents still listed are not deleted; their template is set to null so that none keeps a
// pointer to this object.
CMultiDocTemplate::~CMultiDocTemplate() {
    for (CDocument* document : m_docList)
        SetTemplateOf(document, nullptr);
}

void CMultiDocTemplate::AddDocument(CDocument* document) {
    CDocTemplate::AddDocument(document);
    m_docList.push_back(document);
}

void CMultiDocTemplate::RemoveDocument(CDocument* document) {
    const auto it = std::find(m_docList.begin(), m_docList.end(), document);
    // A document that is not listed is ignored, and the base class hears nothing of it.
    if (it == m_docList.end()) return;
    m_docList.erase(it);
    CDocTemplate::RemoveDocument(document);
}

CDocument* CMultiDocTemplate::GetDocument(std::size_t index) const {
    return index < m_docList.size() ? m_docList[index] : nullptr;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* document) {
    std::string name;
    if (!GetDocString(name, docName) || name.empty()) name = "Untitled";
    // After two successful new documents the next is "Untitled3" if the template has no docName.
    // The count rises only once OnNewDocument succeeds, so a refused document leaves its number to
    // the next, and closing one never lowers it.
    document->SetTitle(name + std::to_string(m_nUntitledCount + 1));
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const char* pathName, bool makeVisible) {
    CDocument* document = CreateNewDocument();
    if (!document) return nullptr;

    // A frame that fails half-way must not take the document with it; it is deleted here.
    const bool autoDelete = document->m_bAutoDelete;
    document->m_bAutoDelete = false;
    CFrameWnd* frame = CreateNewFrame(document, nullptr);
    // Restored before the document is filled, because the failure paths below destroy just the
    // frame and leave the document to its own closing.
    document->m_bAutoDelete = autoDelete;
    if (!frame) {
        delete document;
        return nullptr;
    }

    const bool isNew = !pathName || !*pathName;
    if (isNew) {
        SetDefaultTitle(document);
        if (!document->OnNewDocument()) {
            // Destroying the frame removes the last view, which closes the document.
            frame->DestroyWindow();
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        if (!document->OnOpenDocument(pathName)) {
            frame->DestroyWindow();
            return nullptr;
        }
        document->SetPathName(pathName);
    }
    InitialUpdateFrame(frame, document, makeVisible);
    return document;
}

} // namespace rvk::framework
