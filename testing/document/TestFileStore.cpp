// The CD test file of the document: the document as the file's value, and a file's value read
// whole before any of it reaches the document, so that a refused file changes nothing.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "CRVKDoc.h"
#include "DocumentContext.h"
#include "MediaMode.h"
#include "TestFileReader.h"
#include "TestFileWriter.h"
#include "framework/CArchive.h"
#include "framework/MessageBox.h"

namespace files = rvk::files;
namespace fw = rvk::framework;
using rvk::GetDocumentContext;

namespace {

constexpr size_t kEntry = TrackEntry::kSize;

std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

// The file's name without folder and extension.
std::string TitleOf(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

size_t Points(const std::unique_ptr<rvk::chartkit::QCDynData>& series) {
    return series ? std::min<size_t>(series->GetPointCount(), files::kMaxPoints) : 0;
}

} // namespace

void CRVKDoc::Serialize(fw::CArchive& ar) {
    if (ar.IsStoring())
        StoreTestFile(ar);
    else
        LoadTestFile(ar);
}

void CRVKDoc::StoreTestFile(fw::CArchive& ar) {
    rvk::DocumentContext& context = GetDocumentContext();
    const auto settings = context.Settings();
    FilePath = FullPath(ar.GetFilePath());
    if (!settings || !settings->Automation) SetTitle(TitleOf(FilePath));

    files::TestFile f;
    // A loaded test keeps the analyzer, module data and module version of the bench that made
    // it; a live one is this bench's.
    f.AnalyzerId = LoadedFromFile ? FileAnalyzerId
                   : settings     ? settings->RVKSerialNo.substr(0, files::kMaxAnalyzerId)
                                  : std::string();
    DiscInfo.Write(f.DiscInfo.data());
    for (int s = 0; s < kTableSessions; ++s)
        for (int e = 0; e < kTrackEntriesPerSession; ++e)
            TrackTable[s][e].Write(f.TrackTable.data() +
                                   (s * kTrackEntriesPerSession + e) * kEntry);
    for (int s = 0; s < kTableSessions; ++s)
        SessionTable[s].Write(f.SessionTable.data() + s * SessionEntry::kSize);
    for (int k = 0; k < 2; ++k)
        if (VolumeDescriptors[k] && VolumeDescriptors[k]->m_pData)
            std::memcpy((k ? f.SupplementaryDescriptor : f.PrimaryDescriptor).data(),
                        VolumeDescriptors[k]->m_pData, files::kDescriptorSize);
    std::copy(std::begin(TestOutcomes), std::end(TestOutcomes), f.Outcomes.begin());
    f.IsoLevel1 = IsoLevel1;
    f.IsoCompliant = IsoCompliant;
    f.DiscId = DiscId;
    if (ErrorRates) ErrorRates->GetItemValues(ErrorRateResults, kErrorRateItems);
    std::copy(std::begin(ErrorRateResults), std::end(ErrorRateResults), f.ErrorRateResults.begin());
    for (size_t c = 0; c <= files::kBeta; ++c)
        if (const auto& series = ChannelSeries[c])
            f.Points[c].assign(series->Data(), series->Data() + Points(series));
    if (AnalogValues) AnalogValues->GetItemValues(AnalogResults, kAnalogItems);
    std::copy(std::begin(AnalogResults), std::end(AnalogResults), f.AnalogResults.begin());
    f.TestsRun = TestsRun;
    f.ModuleData = LoadedFromFile ? ModuleData : ModuleData | uint32_t(context.ModulePresent());
    f.DiscSignature = DiscSignature;
    f.TestStartSector = TestStartSector;
    f.SafeDiscFound = SafeDiscFound;
    if (settings) f.UserValues = settings->UserValues;
    f.ModuleVersion = LoadedFromFile ? FileModuleVersion : context.ModuleVersion();

    const auto bytes = files::WriteTestFile(f);
    if (!bytes) {
        fw::AfxMessageBox("Unable to allocate memory");
        ar.Fail(fw::CArchive::refused);
        return;
    }
    ar.Write(bytes->data(), bytes->size());
    const int rows = int(Points(ChannelSeries[kChannelBler]));
    const int beta = int(Points(ChannelSeries[kChannelBeta]));
    const int fe = int(Points(ChannelSeries[kChannelFe]));
    m_logRows[0] = std::max({rows, beta, fe});
    m_logRows[1] = beta;
    m_logRows[2] = fe;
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
    for (const std::string& notice : read.Notices)
        fw::AfxMessageBox(notice);
    if (read.Refused == files::Refusal::Truncated) {
        ar.Fail(fw::CArchive::endOfFile);
        return;
    }
    if (!read.File) {
        fw::AfxMessageBox(files::RefusalText(read.Refused));
        ar.Fail(fw::CArchive::refused);
        return;
    }
    const files::TestFile& f = *read.File;
    rvk::DocumentContext& context = GetDocumentContext();

    ClearData(0);
    FilePath = FullPath(path);
    if (const auto settings = context.Settings(); !settings || !settings->Automation)
        SetTitle(TitleOf(FilePath));
    FileAnalyzerId = f.AnalyzerId;
    DiscInfo.Read(f.DiscInfo.data());
    for (int s = 0; s < kTableSessions; ++s)
        for (int e = 0; e < kTrackEntriesPerSession; ++e)
            TrackTable[s][e].Read(f.TrackTable.data() + (s * kTrackEntriesPerSession + e) * kEntry);
    for (int s = 0; s < kTableSessions; ++s)
        SessionTable[s].Read(f.SessionTable.data() + s * SessionEntry::kSize);
    for (int k = 0; k < 2; ++k)
        if (VolumeDescriptors[k] && VolumeDescriptors[k]->m_pData)
            std::memcpy(VolumeDescriptors[k]->m_pData,
                        (k ? f.SupplementaryDescriptor : f.PrimaryDescriptor).data(),
                        files::kDescriptorSize);
    std::copy(f.Outcomes.begin(), f.Outcomes.end(), std::begin(TestOutcomes));
    IsoLevel1 = f.IsoLevel1;
    IsoCompliant = f.IsoCompliant;
    DiscId = f.DiscId;
    std::copy(f.ErrorRateResults.begin(), f.ErrorRateResults.end(), std::begin(ErrorRateResults));
    if (ErrorRates) ErrorRates->SetItemValues(ErrorRateResults, kErrorRateItems);
    for (size_t c = 0; c < files::kSeriesCount; ++c)
        if (const auto& series = ChannelSeries[c])
            series->SetPoints(f.Points[c].data(), f.Points[c].size());
    std::copy(f.AnalogResults.begin(), f.AnalogResults.end(), std::begin(AnalogResults));
    TestsRun = f.TestsRun;
    ModuleData = f.ModuleData;
    DiscSignature = f.DiscSignature;
    TestStartSector = f.TestStartSector;
    SafeDiscFound = f.SafeDiscFound;
    if (f.UserValues) context.SetUserValues(*f.UserValues);
    FileModuleVersion = f.ModuleVersion.value_or(context.ModuleVersion());

    MediaMode = kMediaCd;
    LoadedFromFile = 1;
    // The analog rules of the grade count the module's records: a loaded test has one for
    // each REF point.
    ModuleRecordCount = uint32_t(f.Points[files::kRef].size());
    SetAnalogAlarmLimits();
    if (AnalogValues) AnalogValues->SetItemValues(AnalogResults, kAnalogItems);
    SetAnalogAlarmChecks();
    ComputeGrade();
}
