#pragma once
// A document template ties a document class to the frame and view classes that show it, and
// carries the resource string that names its file type: seven fields separated by "\n", in
// the order of DocStringIndex.
#include <string>

#include "framework/CObject.h"

namespace rvk::framework {

class CDocument;
class CFrameWnd;

class CDocTemplate : public CObject {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex {
        windowTitle = 0,
        docName = 1,
        fileNewName = 2,
        filterName = 3,
        filterExt = 4,
        regFileTypeId = 5,
        regFileTypeName = 6,
    };

    // Documents still open are left open, no longer tied to the template.
    ~CDocTemplate() override;

    // The field of the resource string; false (and empty) when the string has no such field.
    bool GetDocString(std::string& text, DocStringIndex index) const;
    const std::string& GetResourceString() const { return m_strDocStrings; }

    const CRuntimeClass* GetDocClass() const { return m_pDocClass; }
    const CRuntimeClass* GetFrameClass() const { return m_pFrameClass; }
    const CRuntimeClass* GetViewClass() const { return m_pViewClass; }

    // A new document of the document class, added to this template; null when the class
    // cannot create one.
    virtual CDocument* CreateNewDocument();
    // A new frame of the frame class in the main frame, with a view of the view class on
    // the document; null when there is no main frame or a class cannot be created.
    virtual CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, bool visible = true);

    // With a path: a new document loaded from the file (OnOpenDocument); with null or an
    // empty path: a new empty document (OnNewDocument). Either way in a new frame with its
    // view, initially updated. Null when any step fails; nothing is left behind then.
    virtual CDocument* OpenDocumentFile(const char* pathName, bool makeVisible = true) = 0;
    virtual void SetDefaultTitle(CDocument* document) = 0;

    virtual void AddDocument(CDocument* document);
    virtual void RemoveDocument(CDocument* document);
    // Closes every open document of the template (OnCloseDocument).
    virtual void CloseAllDocuments();
    virtual std::size_t GetDocumentCount() const = 0;
    virtual CDocument* GetDocument(std::size_t index) const = 0;

protected:
    CDocTemplate(std::string resourceString, const CRuntimeClass* docClass,
                 const CRuntimeClass* frameClass, const CRuntimeClass* viewClass);

    static void SetTemplateOf(CDocument* document, CDocTemplate* docTemplate);

    std::string m_strDocStrings;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
};

} // namespace rvk::framework
