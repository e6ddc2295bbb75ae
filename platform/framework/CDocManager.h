#pragma once
// The application's registered document templates: File/New and the files named on the
// command line go through them.
#include <memory>
#include <string>
#include <vector>

namespace rvk::framework {

class CDocTemplate;
class CDocument;

class CDocManager {
public:
    CDocManager();
    // Deletes the registered templates (open documents stay open, as CDocTemplate says).
    ~CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    // Registers the template; the manager owns it from now on.
    CDocTemplate* AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    std::size_t GetDocTemplateCount() const { return m_templateList.size(); }
    CDocTemplate* GetDocTemplate(std::size_t index) const;

    // A new empty document from the first registered template; null when none is.
    CDocument* OnFileNew();
    // The file through the first template whose filterExt matches the file's extension
    // (ignoring case), else through the first template; null when that fails.
    CDocument* OpenDocumentFile(const std::string& pathName);
    void CloseAllDocuments();
    // Asks each open document whether to save it; false when one refused (cancel).
    bool SaveAllModified();

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templateList;
};

} // namespace rvk::framework
