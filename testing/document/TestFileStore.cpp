// The CD test file of the document: the document as the file's value, and a file's value read
// whole before any of it reaches the document, so that a refused file changes nothing.
#include <algorithm>
#include <filesystem>

#include "CRVKDoc.h"
#include "DocumentContext.h"
#include "MediaMode.h"
#include "TestFileReader.h"
#include "TestFileSections.h"
#include "TestFileWriter.h"
#include "framework/CArchive.h"
#include "framework/MessageBox.h"

namespace files = rvk::files;
namespace fw = rvk::framework;
namespace document = rvk::document;
using rvk::GetDocumentContext;

namespace {

// The file's name without folder and extension.
std::string TitleOf(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

} // namespace

void CRVKDoc::Serialize(fw::CArchive& ar) {
    if (ar.IsStoring())
        StoreTestFile(ar);
    else
        LoadTestFile(ar);
}

void CRVKDoc::StoreTestFile(fw::CArchive& ar) {
    const auto settings = GetDocumentContext().Settings();
    FilePath = document::FullPath(ar.GetFilePath());
    if (!settings || !settings->Automation) SetTitle(TitleOf(FilePath));

    files::TestFile f;
    document::StoreSharedSections(*this, f);
    f.TestsRun = TestsRun;
    if (!document::WriteStored(files::WriteTestFile(f), ar)) return;
    const int rows = int(document::StoredPoints(ChannelSeries[kChannelBler]));
    const int beta = int(document::StoredPoints(ChannelSeries[kChannelBeta]));
    const int fe = int(document::StoredPoints(ChannelSeries[kChannelFe]));
    SetLogRows(std::max({rows, beta, fe}), beta, fe);
}

void CRVKDoc::SetLogRows(int rows, int betaRows, int feRows) {
    m_logRows[0] = rows;
    m_logRows[1] = betaRows;
    m_logRows[2] = feRows;
}

bool CRVKDoc::OnSaveDocument(const std::string& pathName) {
    if (!CDocument::OnSaveDocument(pathName)) return false;
    // The logs name the file, so they follow it once it is in place.
    rvk::DocumentContext& context = GetDocumentContext();
    if (context.AppendLogs()) {
        if (context.LotusFormat()) {
            AppendWk1();
        } else {
            AppendXls();
        }
        WriteTextResults(m_logRows[0], m_logRows[1], m_logRows[2]);
    }
    return true;
}

void CRVKDoc::LoadTestFile(fw::CArchive& ar) {
    const std::string& path = ar.GetFilePath();
    // The loader's own test of the name is exact: ".RVK" is not a test file here.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".rvk") != 0) {
        fw::AfxMessageBox("Wrong File Type");
        ar.Fail(fw::CArchive::refused);
        return;
    }
    const files::TestFileRead read = files::ReadTestFile(ar.ReadRest());
    if (!rvk::document::AcceptRead(read, ar)) return;
    const files::TestFile& f = *read.File;

    ClearData(0);
    FilePath = document::FullPath(path);
    if (const auto settings = GetDocumentContext().Settings(); !settings || !settings->Automation)
        SetTitle(TitleOf(FilePath));
    document::LoadSharedSections(*this, f);
    TestsRun = f.TestsRun;
    MediaMode = kMediaCd;
    document::FinishLoad(*this);
}
