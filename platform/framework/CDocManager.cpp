/*
 * Keeps an ordered list of document templates and picks the one that creates or opens a document.
 * Registration order matters: the first template serves new files and is the fallback for a path
 * that no filterExt matches. Loading, saving and closing are left to the templates and their
 * documents.
 */
#include "framework/CDocManager.h"

#include <strings.h>

#include "framework/CDocTemplate.h"
#include "framework/CDocument.h"

namespace rvk::framework {

CDocManager::CDocManager() = default;
CDocManager::~CDocManager() = default;

CDocTemplate* CDocManager::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate) {
    if (!docTemplate) return nullptr;
    // The list holds pointers, so the address returned stays valid when later registrations make
    // the vector grow.
    m_templateList.push_back(std::move(docTemplate));
    return m_templateList.back().get();
}

CDocTemplate* CDocManager::GetDocTemplate(std::size_t index) const {
    return index < m_templateList.size() ? m_templateList[index].get() : nullptr;
}

CDocument* CDocManager::OnFileNew() {
    return m_templateList.empty() ? nullptr : m_templateList.front()->OpenDocumentFile(nullptr);
}

CDocument* CDocManager::OpenDocumentFile(const std::string& pathName) {
    if (m_templateList.empty() || pathName.empty()) return nullptr;
    const auto slash = pathName.find_last_of('/');
    const auto dot = pathName.find_last_of('.');
    // The extension keeps its dot, so "/a/x.TXT" gives ".TXT" and matches a filterExt of ".txt".
    // In "/a.b/notes" the last dot stands before the last slash, which counts as no extension.
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash)
            ? std::string()
            : pathName.substr(dot);
    CDocTemplate* chosen = m_templateList.front().get();
    for (const auto& docTemplate : m_templateList) {
        std::string filterExt;
        if (!extension.empty() && docTemplate->GetDocString(filterExt, CDocTemplate::filterExt) &&
            strcasecmp(filterExt.c_str(), extension.c_str()) == 0) {
            chosen = docTemplate.get();
            break;
        }
    }
    return chosen->OpenDocumentFile(pathName.c_str());
}

bool CDocManager::SaveAllModified() {
    for (const auto& docTemplate : m_templateList)
        for (std::size_t i = 0; i < docTemplate->GetDocumentCount(); ++i)
            if (!docTemplate->GetDocument(i)->SaveModified()) return false;
    return true;
}

// Nothing is asked here: a caller that wants changes kept runs SaveAllModified first and stops
// when it returns false.
void CDocManager::CloseAllDocuments() {
    for (const auto& docTemplate : m_templateList)
        docTemplate->CloseAllDocuments();
}

} // namespace rvk::framework
