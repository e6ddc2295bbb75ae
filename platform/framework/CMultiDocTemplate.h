#pragma once
// A template of which any number of documents can be open, each in frames of its own.
#include <vector>

#include "framework/CDocTemplate.h"

namespace rvk::framework {

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(std::string resourceString, const CRuntimeClass* docClass,
                      const CRuntimeClass* frameClass, const CRuntimeClass* viewClass);
    ~CMultiDocTemplate() override;

    CDocument* OpenDocumentFile(const char* pathName, bool makeVisible = true) override;
    // The docName field (else "Untitled") followed by the number of the new document.
    void SetDefaultTitle(CDocument* document) override;

    void AddDocument(CDocument* document) override;
    void RemoveDocument(CDocument* document) override;
    std::size_t GetDocumentCount() const override { return m_docList.size(); }
    CDocument* GetDocument(std::size_t index) const override;

private:
    std::vector<CDocument*> m_docList;
    unsigned m_nUntitledCount = 0;
};

} // namespace rvk::framework
