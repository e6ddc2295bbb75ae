/*
 * Holds what document templates share: reading the resource string, creating documents and frames
 * from their runtime classes, and setting each document's pointer back to its template. The list
 * of open documents is left to the derived class, which supplies GetDocumentCount and GetDocument;
 * AddDocument and RemoveDocument here change only the pointer.
 */
#include "framework/CDocTemplate.h"

#include "framework/CDocument.h"
#include "framework/CFrameWnd.h"

namespace rvk::framework {

IMPLEMENT_DYNAMIC(CDocTemplate, CObject)

CDocTemplate::CDocTemplate(std::string resourceString, const CRuntimeClass* docClass,
                           const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : m_strDocStrings(std::move(resourceString)), m_pDocClass(docClass), m_pFrameClass(frameClass),
      m_pViewClass(viewClass) {}

CDocTemplate::~CDocTemplate() = default;

bool CDocTemplate::GetDocString(std::string& text, DocStringIndex index) const {
    text.clear();
    size_t start = 0;
    // Each round steps past one newline: for "A\nB\nC" and index 2, start goes 0, 2, 4 and the
    // text is "C"; index 3 finds no further newline and fails. A field that is present but empty
    // still returns true.
    for (int field = 0; field < index; ++field) {
        start = m_strDocStrings.find('\n', start);
        if (start == std::string::npos) return false;
        ++start;
    }
    const size_t end = m_strDocStrings.find('\n', start);
    text =
        m_strDocStrings.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

void CDocTemplate::SetTemplateOf(CDocument* document, CDocTemplate* docTemplate) {
    document->m_pDocTemplate = docTemplate;
}

void CDocTemplate::AddDocument(CDocument* document) {
    SetTemplateOf(document, this);
}

void CDocTemplate::RemoveDocument(CDocument* document) {
    // A document tied to another template by now keeps that tie.
    if (document->m_pDocTemplate == this) SetTemplateOf(document, nullptr);
}

void CDocTemplate::CloseAllDocuments() {
    // Each close takes the document out of the list.
    while (GetDocumentCount() > 0) {
        CDocument* document = GetDocument(0);
        document->OnCloseDocument();
        // The document may have deleted itself, so its pointer is only compared until the list
        // shows it is still there. One that stayed is removed here, or the loop would meet it
        // again.
        if (GetDocumentCount() > 0 && GetDocument(0) == document) RemoveDocument(document);
    }
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (!m_pDocClass) return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    CDocument* document = dynamic_cast<CDocument*>(object);
    if (!document) {
        // Either creation gave null, for which delete does nothing, or the object is no CDocument
        // and is freed here.
        delete object;
        return nullptr;
    }
    AddDocument(document);
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other) {
    CFrameWnd* mainFrame = CFrameWnd::GetMainFrame();
    if (!mainFrame || !m_pFrameClass) return nullptr;
    CObject* object = m_pFrameClass->CreateObject();
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    // The context is how LoadFrame learns the view class and the document; the frame gets neither
    // in any other way here.
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = document;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = other;
    if (!frame->LoadFrame(mainFrame, &context)) {
        frame->DestroyWindow();
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, bool visible) {
    frame->InitialUpdateFrame(document, visible);
}

} // namespace rvk::framework
