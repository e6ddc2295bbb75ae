#pragma once
// What the CD and DVD test files hold alike, between the document and a file's value (either
// file's: their sections share names): the disc's records, tables, texts, series and words,
// and a file read whole before any of it reaches the document, so a refused file changes
// nothing.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "CRVKDoc.h"
#include "DocumentContext.h"
#include "TestFileReader.h"
#include "framework/CArchive.h"
#include "framework/MessageBox.h"

namespace rvk::document {

inline std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

// The points a series stores: at most the file's bound.
inline size_t StoredPoints(const std::unique_ptr<rvk::chartkit::QCDynData>& series) {
    return series ? std::min<size_t>(series->GetPointCount(), rvk::files::kMaxPoints) : 0;
}

// The results are read from their objects first.
template <class File> void StoreSharedSections(CRVKDoc& doc, File& f) {
    namespace files = rvk::files;
    DocumentContext& context = GetDocumentContext();
    const auto settings = context.Settings();
    // A loaded test keeps the analyzer, module data and module version of the bench that made
    // it; a live one is this bench's.
    f.AnalyzerId = doc.LoadedFromFile ? doc.FileAnalyzerId
                   : settings         ? settings->RVKSerialNo.substr(0, files::kMaxAnalyzerId)
                                      : std::string();
    doc.DiscInfo.Write(f.DiscInfo.data());
    for (int s = 0; s < kTableSessions; ++s)
        for (int e = 0; e < kTrackEntriesPerSession; ++e)
            doc.TrackTable[s][e].Write(f.TrackTable.data() +
                                       (s * kTrackEntriesPerSession + e) * TrackEntry::kSize);
    for (int s = 0; s < kTableSessions; ++s)
        doc.SessionTable[s].Write(f.SessionTable.data() + s * SessionEntry::kSize);
    for (int k = 0; k < 2; ++k)
        if (doc.VolumeDescriptors[k] && doc.VolumeDescriptors[k]->m_pData)
            std::memcpy((k ? f.SupplementaryDescriptor : f.PrimaryDescriptor).data(),
                        doc.VolumeDescriptors[k]->m_pData, files::kDescriptorSize);
    std::copy(std::begin(doc.TestOutcomes), std::end(doc.TestOutcomes), f.Outcomes.begin());
    f.IsoLevel1 = doc.IsoLevel1;
    f.IsoCompliant = doc.IsoCompliant;
    f.DiscId = doc.DiscId;
    if (doc.ErrorRates)
        doc.ErrorRates->GetItemValues(doc.ErrorRateResults, f.ErrorRateResults.size());
    std::copy_n(std::begin(doc.ErrorRateResults), f.ErrorRateResults.size(),
                f.ErrorRateResults.begin());
    for (size_t c = 0; c < files::kSeriesCount; ++c)
        if (const auto& series = doc.ChannelSeries[c])
            f.Points[c].assign(series->Data(), series->Data() + StoredPoints(series));
    if (doc.AnalogValues) doc.AnalogValues->GetItemValues(doc.AnalogResults, kAnalogItems);
    std::copy(std::begin(doc.AnalogResults), std::end(doc.AnalogResults), f.AnalogResults.begin());
    f.ModuleData =
        doc.LoadedFromFile ? doc.ModuleData : doc.ModuleData | uint32_t(context.ModulePresent());
    f.DiscSignature = doc.DiscSignature;
    f.TestStartSector = doc.TestStartSector;
    f.SafeDiscFound = doc.SafeDiscFound;
    if (settings) f.UserValues = settings->UserValues;
    f.ModuleVersion = doc.LoadedFromFile ? doc.FileModuleVersion : context.ModuleVersion();
}

// The file's bytes as the archive's, or "Unable to allocate memory" and a failed store.
template <class Bytes> bool WriteStored(const Bytes& bytes, rvk::framework::CArchive& ar) {
    namespace fw = rvk::framework;
    if (!bytes) {
        fw::AfxMessageBox("Unable to allocate memory");
        ar.Fail(fw::CArchive::refused);
        return false;
    }
    ar.Write(bytes->data(), bytes->size());
    return true;
}

// The boxes of a read, and the archive failed as the framework expects: true when the read
// gave a value to load.
template <class Read> bool AcceptRead(const Read& read, rvk::framework::CArchive& ar) {
    namespace fw = rvk::framework;
    for (const std::string& notice : read.Notices)
        fw::AfxMessageBox(notice);
    if (read.Refused == rvk::files::Refusal::Truncated) {
        ar.Fail(fw::CArchive::endOfFile);
        return false;
    }
    if (!read.File) {
        fw::AfxMessageBox(rvk::files::RefusalText(read.Refused));
        ar.Fail(fw::CArchive::refused);
        return false;
    }
    return true;
}

template <class File> void LoadSharedSections(CRVKDoc& doc, const File& f) {
    namespace files = rvk::files;
    DocumentContext& context = GetDocumentContext();
    doc.FileAnalyzerId = f.AnalyzerId;
    doc.DiscInfo.Read(f.DiscInfo.data());
    for (int s = 0; s < kTableSessions; ++s)
        for (int e = 0; e < kTrackEntriesPerSession; ++e)
            doc.TrackTable[s][e].Read(f.TrackTable.data() +
                                      (s * kTrackEntriesPerSession + e) * TrackEntry::kSize);
    for (int s = 0; s < kTableSessions; ++s)
        doc.SessionTable[s].Read(f.SessionTable.data() + s * SessionEntry::kSize);
    for (int k = 0; k < 2; ++k)
        if (doc.VolumeDescriptors[k] && doc.VolumeDescriptors[k]->m_pData)
            std::memcpy(doc.VolumeDescriptors[k]->m_pData,
                        (k ? f.SupplementaryDescriptor : f.PrimaryDescriptor).data(),
                        files::kDescriptorSize);
    std::copy(f.Outcomes.begin(), f.Outcomes.end(), std::begin(doc.TestOutcomes));
    doc.IsoLevel1 = f.IsoLevel1;
    doc.IsoCompliant = f.IsoCompliant;
    doc.DiscId = f.DiscId;
    std::copy(f.ErrorRateResults.begin(), f.ErrorRateResults.end(),
              std::begin(doc.ErrorRateResults));
    if (doc.ErrorRates)
        doc.ErrorRates->SetItemValues(doc.ErrorRateResults, f.ErrorRateResults.size());
    for (size_t c = 0; c < files::kSeriesCount; ++c)
        if (const auto& series = doc.ChannelSeries[c])
            series->SetPoints(f.Points[c].data(), f.Points[c].size());
    std::copy(f.AnalogResults.begin(), f.AnalogResults.end(), std::begin(doc.AnalogResults));
    doc.ModuleData = f.ModuleData;
    doc.DiscSignature = f.DiscSignature;
    doc.TestStartSector = f.TestStartSector;
    doc.SafeDiscFound = f.SafeDiscFound;
    if (f.UserValues) context.SetUserValues(*f.UserValues);
    doc.FileModuleVersion = f.ModuleVersion.value_or(context.ModuleVersion());
    doc.LoadedFromFile = 1;
    // The analog rules of the grade count the module's records: a loaded test has one for
    // each REF point.
    doc.ModuleRecordCount = uint32_t(f.Points[files::kRef].size());
}

// The end of every load: the analog limits, results and checks, and the grade.
inline void FinishLoad(CRVKDoc& doc) {
    doc.SetAnalogAlarmLimits();
    if (doc.AnalogValues) doc.AnalogValues->SetItemValues(doc.AnalogResults, kAnalogItems);
    doc.SetAnalogAlarmChecks();
    doc.ComputeGrade();
}

} // namespace rvk::document
