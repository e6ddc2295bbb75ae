// The DVD test file of the document: the document as the file's value, and a file's value read
// whole before any of it reaches the document. The sections both test files hold are moved by
// the same code; here are the DVD's own: the disc structures, the three analog groups, the run
// kinds and the run table.
#include <algorithm>
#include <cstring>

#include "CDVDDoc.h"
#include "DvdStructures.h"
#include "MediaMode.h"
#include "TestFileSections.h"
#include "YrnFileReader.h"
#include "YrnFileWriter.h"

namespace files = rvk::files;
namespace fw = rvk::framework;
namespace document = rvk::document;

void CDVDDoc::Serialize(fw::CArchive& ar) {
    if (ar.IsStoring())
        StoreDvdTestFile(ar);
    else
        LoadDvdTestFile(ar);
}

void CDVDDoc::StoreDvdTestFile(fw::CArchive& ar) {
    // Unlike the CD file's, the title stays.
    FilePath = document::FullPath(ar.GetFilePath());
    files::YrnFile f;
    document::StoreSharedSections(*this, f);
    // A loaded file's structure bytes past what the document holds go back as they came.
    if (LoadedFromFile && FilePhysicalFormat.size() == files::kPhysicalFormatSize)
        f.PhysicalFormat = FilePhysicalFormat;
    std::memcpy(f.PhysicalFormat.data(), DvdPhysicalFormat, sizeof DvdPhysicalFormat);
    std::memcpy(f.CopyProtection.data(), DvdCopyright, sizeof DvdCopyright);
    if (LoadedFromFile) f.ManagementData = FileManagementData;
    std::memcpy(f.ManagementData.data(), DvdManufacturer, sizeof DvdManufacturer);
    f.RunKinds = RunKinds;
    f.RunTable = RunTable;
    if (!document::WriteStored(files::WriteYrnFile(f), ar)) return;
    const int n = int(document::StoredPoints(ChannelSeries[files::kUncr]));
    const int j = int(document::StoredPoints(ChannelSeries[files::kJitter]));
    const int fe = int(document::StoredPoints(ChannelSeries[files::kFe]));
    SetLogRows(std::max({n, j, fe}), j, fe);
}

void CDVDDoc::LoadDvdTestFile(fw::CArchive& ar) {
    // Any name is read: the DVD file has no test of its extension.
    const files::YrnFileRead read = files::ReadYrnFile(ar.ReadRest());
    if (!document::AcceptRead(read, ar)) return;
    const files::YrnFile& f = *read.File;

    ClearData(0);
    FilePath = document::FullPath(ar.GetFilePath());
    document::LoadSharedSections(*this, f);
    std::memcpy(DvdPhysicalFormat, f.PhysicalFormat.data(), sizeof DvdPhysicalFormat);
    std::memcpy(DvdCopyright, f.CopyProtection.data(), sizeof DvdCopyright);
    std::memcpy(DvdManufacturer, f.ManagementData.data(), sizeof DvdManufacturer);
    FilePhysicalFormat = f.PhysicalFormat;
    FileManagementData = f.ManagementData;
    // The layer addresses as a disc read makes them of the layer descriptor.
    const rvk::disc::DvdDataArea area =
        rvk::disc::DvdDataAreaOf(rvk::disc::DecodeDvdLayer(DvdPhysicalFormat), std::nullopt);
    DataAreaStart = area.Start;
    DataAreaEnd = area.End;
    Layer0End = area.Layer0End;
    RunKinds = f.RunKinds;
    RunTable = f.RunTable;
    MediaMode = kMediaDvd;
    document::FinishLoad(*this);
}
