// CRVKDoc: identifying the disc in the analyzer drive: table of contents, CD-Text, ATIP, the
// catalogue number, file system, recording mode, classification and the default test range.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "Atip.h"
#include "Bcd.h"
#include "CDVDDoc.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CScsiDevice.h"
#include "CdCommands.h"
#include "DiscClassification.h"
#include "DiscReadCommands.h"
#include "DiscRootDirectory.h"
#include "DocumentContext.h"
#include "DvdStructures.h"
#include "FileSystem.h"
#include "FullToc.h"
#include "MainViewLink.h"
#include "MediaMode.h"
#include "ReadSpeed.h"
#include "RecordMode.h"
#include "ViewHint.h"
#include "framework/CloseGuard.h"
#include "framework/MessagePump.h"
#include "framework/WaitCursor.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;
namespace disc = rvk::disc;
using disc::Bytes;
using rvk::DiscReadCommands;
using rvk::DocumentContext;
using rvk::GetDocumentContext;
using rvk::MainViewLink;

namespace {

// The current profile of a DVD-ROM, and the DVD speed index a disc read keeps at most.
constexpr uint8_t kDvdRomProfile = 0x10;
constexpr uint32_t kDvdTopSpeedIndex = 4;
// The CD test selection that runs the analog test alone.
constexpr int kCdTestsAnalogOnly = 2;
constexpr uint32_t kTocBufferSize = 1203;
constexpr uint32_t kCdTextRequest = 4096;
constexpr uint32_t kAtipSize = 28;
constexpr uint32_t kSectorSize = 2048;
// How long the drive may take to become ready again before the disc counts as gone.
constexpr uint32_t kReadyWaitMs = 30000;
// How long a whole read may take in program time: the sequence's waits, its reads and one
// stalled read that ends it fit well within it.
constexpr uint32_t kReadBoundMs = 300000;
constexpr uint32_t kAllHints = HINT_CD_TEXT | HINT_CONTROLS | HINT_SUMMARY | HINT_RESCALE |
                               HINT_VOLUME_DESCRIPTOR | HINT_TOC | HINT_DISC_INFO;

// Repeats TEST UNIT READY, handling messages between tries, until it succeeds or the bound
// has passed; false when the drive never became ready. During a disc read the wait also ends
// when the read has ended (the disc went).
bool WaitUntilReady(CRVKDevice& device, const DiscReadCommands* read = nullptr) {
    rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
    const uint64_t end = clock.Milliseconds() + kReadyWaitMs;
    while (device.TestUnitReady() != SCSI_OK) {
        if (read && read->Ended() != DiscReadCommands::End::None) return false;
        if (clock.Milliseconds() >= end) return false;
        fw::WaitAndPumpMessages(100);
    }
    return true;
}

// The drive's reply to the last read: a raw sector, a 2048-byte sector.
Bytes RawSector(const CRVKDevice& device) {
    return {device.m_pTransferBuffer, disc::kRawSectorSize};
}
Bytes Sector(const CRVKDevice& device) {
    return {device.m_pTransferBuffer, kSectorSize};
}

Bytes Descriptor(const std::unique_ptr<AlignedBuffer>& buffer) {
    return {buffer->m_pData, disc::kVolumeDescriptorSize};
}

disc::Atip AtipOf(const std::unique_ptr<AlignedBuffer>& buffer) {
    return disc::DecodeAtip({buffer->m_pData, kAtipSize});
}

} // namespace

int CRVKDoc::BcdToBin(uint8_t b) {
    return disc::BcdToBin(b);
}

void CRVKDoc::ReadDiscInfo() {
    // The busy value goes into the drive object too: the disc poll leaves that one
    // alone, so Start is refused for the whole read even while messages are handled.
    DocumentContext& context = GetDocumentContext();
    if (context.BusyFlag() || !m_pDevice) return;
    CRVKDevice& device = *m_pDevice;
    const uint32_t savedDriveState = device.m_state;
    TestState = kStateReadingDisc;
    device.m_state = kStateReadingDisc;
    fw::CWaitCursor wait;
    fw::CloseGuard closeLater; // the read serves messages; a close waits for its end
    std::optional<DiscReadCommands> commands(std::in_place, device, kReadBoundMs);
    auto clearDisc = [&] {
        for (auto& row : TrackTable)
            for (TrackEntry& entry : row)
                entry = TrackEntry{};
        for (SessionEntry& session : SessionTable)
            session = SessionEntry{};
        DiscInfo.Clear();
    };
    auto finish = [&](uint32_t state) {
        commands.reset();
        TestState = state;
        device.m_state = savedDriveState;
        NewDiscPosted = 0;
    };
    // A disc that went or cannot be read leaves nothing of itself behind. The drive keeps the
    // state: an unreadable disc stays so until it goes; after no disc the next poll reads
    // whatever disc is there then.
    auto abandon = [&](uint32_t state) {
        commands.reset();
        ClearData(0);
        clearDisc();
        SetTestRange(0, 0);
        UpdateAllViews(nullptr, kAllHints);
        TestState = state;
        device.m_state = state;
        NewDiscPosted = 0;
    };
    auto ended = [&] {
        switch (commands->Ended()) {
        case DiscReadCommands::End::NoDisc:
            abandon(kStateNoDisc);
            return true;
        case DiscReadCommands::End::Unreadable:
            abandon(kStateTocUnreadable);
            return true;
        case DiscReadCommands::End::None:
            break;
        }
        return false;
    };

    OnNewDocument();
    ClearData(0);
    SetTitle(context.DriveTitle());
    clearDisc();
    // A DVD document identifies its disc as a DVD; every other one as a CD.
    MediaMode = dynamic_cast<CDVDDoc*>(this) ? kMediaDvd : kMediaCd;
    const bool dvd = MediaMode == kMediaDvd;
    const auto settings = context.Settings();
    if (settings) {
        const int speed = dvd ? settings->DVDSpeed : settings->CDSpeed;
        device.m_speedIndex = uint32_t(speed);
        DiscInfo.ReadSpeed = uint32_t(speed);
    }

    // The error-rate view in front, unless only the analog test is chosen.
    if (settings && !(settings->CDTests & kCdTestsAnalogOnly)) {
        const std::string view = context.ActiveViewClass();
        if (view == "CAnalogView" || view == "CDVDAnalogView") context.ShowErrorRates();
    }

    // The table of contents, session by session. A TOC that could not be read, or that
    // lacks the entries of its session, is never parsed: its zeroed buffer would describe a
    // one-track audio disc. Only the sessions parsed count.
    int parsed = 0;
    if (dvd) {
        // The sessions and tracks of a DVD come from its disc information; a disc whose
        // structures cannot be read (a CD) is unreadable, as an unread table of contents is.
        if (device.ReadDiscInformation() == SCSI_OK) {
            std::memcpy(DvdDiscInformation, device.m_pTransferBuffer, sizeof DvdDiscInformation);
            if ((DvdDiscInformation[2] & 3) == 0) {
                DiscInfo.DiscKind = kDiscKindBlank;
                DiscInfo.FileSystem = kFileSystemBlank;
            }
            for (int session = 1; session == 1 || session <= DiscInfo.SessionCount; ++session) {
                if (!ParseToc(session)) break;
                parsed = session;
            }
        }
        if (ended()) return;
        if (!parsed) {
            abandon(kStateTocUnreadable);
            return;
        }
    }
    for (int session = 1; !dvd && (session == 1 || session <= DiscInfo.SessionCount); ++session) {
        if (DiscInfo.DiscKind == kDiscKindBlank) break;
        const ScsiResult result =
            device.ReadFullToc(uint32_t(session), TocBuffer->m_pData, kTocBufferSize, nullptr);
        if (result != SCSI_OK) {
            if (session == 1 && commands->Ended() == DiscReadCommands::End::None &&
                IsBlankDisc(result)) {
                DiscInfo.DiscKind = kDiscKindBlank;
                break;
            }
            rvk::CdCommands::ShowSenseText(result);
            break;
        }
        if (!ParseToc(session)) break;
        parsed = session;
    }
    if (ended()) return;
    if (!dvd && DiscInfo.DiscKind != kDiscKindBlank) {
        // Neither a table of contents nor a blank disc: the disc cannot be read.
        if (!parsed) {
            abandon(kStateTocUnreadable);
            return;
        }
        DiscInfo.SessionCount = uint8_t(parsed);
    }

    const int sessions = std::max<int>(1, DiscInfo.SessionCount);
    if (!dvd && DiscInfo.DiscKind != kDiscKindBlank)
        DiscInfo.SectorCount = TrackTable[sessions - 1][kLeadOutEntry].Start -
                               TrackTable[0][std::clamp<int>(DiscInfo.FirstTrack, 1, 99)].Start;
    DiscInfo.Sessions = DiscInfo.SessionCount;
    if (DiscInfo.Sessions > 1) DiscInfo.DiscKind = kDiscKindMultiSession;
    if (!dvd &&
        disc::FullTocOpensNextSession({TocBuffer->m_pData, kTocBufferSize}, DiscInfo.LastTrack) &&
        DiscInfo.Sessions == 1 && DiscInfo.DiscKind != kDiscKindBlank) {
        DiscInfo.Sessions = 2;
        DiscInfo.SessionIncomplete = 1;
    }

    DiscInfo.DiscPresent = 1;
    DiscInfo.RecordMode = kRecordNotTested;
    // A blank disc's ATIP was read when its table of contents was refused.
    if (DiscInfo.DiscKind != kDiscKindBlank) device.ReadAtip(AtipBuffer->m_pData);
    if (ended()) return;
    if (dvd) {
        if (DiscInfo.DiscType != kDvdRomProfile)
            for (int i = 0; i < 4 && commands->Ended() == DiscReadCommands::End::None; ++i)
                if (ReadDvdMediaId()) break;
        if (ended()) return;
    } else {
        ClassifyDisc();
        // The lookup reads the ATIP already held, so a second try would only repeat the first.
        if (DiscInfo.DiscType == kDiscTypeCdR || DiscInfo.DiscType == kDiscTypeCdRw)
            LookupAtipManufacturer();
    }
    if (!dvd && device.m_pRecord && !device.m_pRecord->m_revision.empty() &&
        device.m_pRecord->m_revision[0] == 'T') {
        fw::WaitAndPumpMessages(5500);
        if (!WaitUntilReady(device, &*commands)) {
            // A drive that never became ready again holds no disc the read can trust.
            if (!ended()) abandon(kStateNoDisc);
            return;
        }
    }
    if (!dvd && DiscInfo.DiscKind != kDiscKindBlank && device.ReadMcn() == SCSI_OK)
        std::memcpy(DiscInfo.UpcEan, device.m_mcn + 9, sizeof DiscInfo.UpcEan);
    DiscInfo.UpcEan[sizeof DiscInfo.UpcEan - 1] = 0;
    if (ended()) return;

    if (!dvd && DiscInfo.DiscKind == kDiscKindBlank)
        DiscInfo.SectorCount = uint32_t(DiscInfo.CapacityMinutes) * 4500;
    if (dvd && device.m_speedIndex > kDvdTopSpeedIndex) {
        device.m_speedIndex = kDvdTopSpeedIndex;
        if (settings) settings->DVDSpeed = int(kDvdTopSpeedIndex);
    }

    const uint8_t kind = DiscInfo.DiscKind;
    if (kind == kDiscKindAudio || kind == kDiscKindAudioSessions || kind == kDiscKindBlank) {
        DiscInfo.RecordMode = kRecordUnknown;
    } else {
        for (int i = 0; i < 4 && commands->Ended() == DiscReadCommands::End::None; ++i)
            if (DetectFileSystem()) break;
        if (ended()) return;
        DiscInfo.BlockSize = DiscInfo.FileSystem == kFileSystemHfs
                                 ? 2048
                                 : disc::LogicalBlockSize(Descriptor(VolumeDescriptors[1]));
        if (dvd) {
            DetectDvdVideo();
            DiscInfo.RecordMode = DiscInfo.Sessions > 1 ? kRecordSessionAtOnce : 1;
        } else if (settings && settings->WriteMode) {
            DiscInfo.RecordMode = DetectRecordMode();
        }
        if (ended()) return;
    }
    if (kind == kDiscKindAudioSessions) DiscInfo.RecordMode = kRecordSessionAtOnce;
    if (kind == kDiscKindAudio || kind == kDiscKindAudioSessions) DiscInfo.BlockSize = 2352;

    // The marker file of the SafeDisc scheme in the disc's root directory.
    SafeDiscFound = 0;
    if (DiscInfo.DiscType == (dvd ? kDvdRomProfile : kDiscTypeCdRom) &&
        DiscInfo.DiscKind == kDiscKindData) {
        if (settings && settings->Automation) fw::WaitAndPumpMessages(2000);
        const uint8_t* pvd = VolumeDescriptors[1]->m_pData;
        if (rvk::RootFileExists(device, pvd, "00000001.TMP") ||
            rvk::RootFileExists(device, pvd, "00000002.TMP"))
            SafeDiscFound = 1;
        if (ended()) return;
    }

    // The operator's time in the dialog is not the drive's.
    if (settings && settings->EnterUser) {
        rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
        const uint64_t shown = clock.Milliseconds();
        RunDiscInfoDialog();
        commands->ExtendBound(clock.Milliseconds() - shown);
    }
    if (MainViewLink* view = context.MainTestView())
        view->SetMsfDisplay(DiscInfo.DiscKind == kDiscKindAudio ||
                            DiscInfo.DiscKind == kDiscKindCdEnhanced ||
                            DiscInfo.DiscKind == kDiscKindAudioSessions);
    // Ready only at the very end: the poll that runs while the last commands serve messages
    // copies the drive's busy value into TestState, which must not outlast the read.

    // The default range.
    uint32_t start = TrackTable[0][std::clamp<int>(DiscInfo.FirstTrack, 1, 99)].Start;
    uint32_t stop = TrackTable[sessions - 1][kLeadOutEntry].Start;
    if (dvd) {
        stop = SessionTable[sessions - 1].DvdEnd;
        if (DiscInfo.DiscKind == kDiscKindBlank) start = 0, stop = TrackTable[0][1].Length;
    } else if (DiscInfo.DiscKind == kDiscKindBlank) {
        start = 150;
        stop = DiscInfo.SectorCount;
    }
    switch (context.CalibrationDisc()) {
    case 1:
        start = 45000, stop = 54000;
        break;
    case 2:
        start = 126000, stop = 135000;
        break;
    case 3:
        start = 166500, stop = 175500;
        break;
    case 4:
        start = 40500, stop = 49000;
        break;
    case 5:
        start = 175000, stop = 217375;
        break;
    default:
        break;
    }
    if (SafeDiscFound) start = 12500;
    SetTestRange(start, stop);

    if (settings) device.m_speedIndex = uint32_t(dvd ? settings->DVDSpeed : settings->CDSpeed);
    if (const ScsiResult result = device.SetSpeed(); result != SCSI_OK)
        rvk::CdCommands::ShowSenseText(result);
    if (ended()) return;
    commands.reset();
    UpdateAllViews(nullptr, kAllHints);
    if (MainViewLink* view = context.MainTestView(); settings && settings->Automation && view) {
        fw::WaitAndPumpMessages(1000);
        device.m_state = savedDriveState;
        TestState = kStateReady;
        view->StartTest();
        NewDiscPosted = 0;
        return;
    }
    finish(kStateReady);
}

bool CRVKDoc::IsBlankDisc(ScsiResult tocResult) {
    // A blank disc has no table of contents (the drive refuses the read as an illegal
    // request) but its ATIP reads back whole.
    if (tocResult != SCSI_ILLEGAL_REQUEST || !m_pDevice) return false;
    return m_pDevice->ReadAtip(AtipBuffer->m_pData) == SCSI_OK && AtipOf(AtipBuffer).Present;
}

void CRVKDoc::SetTestRange(uint32_t start, uint32_t stop) {
    if (MainViewLink* view = GetDocumentContext().MainTestView()) {
        view->SetStartSector(start);
        view->SetStopSector(stop);
    } else {
        StartAt = start;
        StopAt = stop;
    }
}

void CRVKDoc::RunDiscInfoDialog() {
    GetDocumentContext().RunDiscInfoDialog();
}

bool CRVKDoc::ParseToc(int session) {
    if (MediaMode == kMediaDvd) {
        return ParseDvdToc(session);
    }
    // The read zeroes the buffer first, so bytes the drive did not send are never stale.
    const Bytes reply(TocBuffer->m_pData, kTocBufferSize);
    if (session < 1 || session > kTableSessions || disc::FullTocBytes(reply) < disc::kFullTocHeader)
        return false;
    DiscInfo.SessionCount = disc::FullTocSessionCount(reply);
    const std::optional<disc::SessionToc> toc = disc::DecodeFullToc(reply, session);
    if (!toc) return false;

    const int row = session - 1;
    SessionEntry& entry = SessionTable[row];
    DiscInfo.DiscType = toc->DiscType;
    entry.FirstTrack = toc->FirstTrack;
    if (session == 1) DiscInfo.FirstTrack = entry.FirstTrack;
    entry.LastTrack = toc->LastTrack;
    DiscInfo.LastTrack = entry.LastTrack;
    DiscInfo.TrackCount =
        uint8_t(std::max(0, int(DiscInfo.LastTrack) - int(DiscInfo.FirstTrack) + 1));
    entry.TrackCount = toc->TrackCount;
    entry.Start = toc->Start;

    TrackEntry* tracks = TrackTable[row];
    tracks[kLeadOutEntry].Start = toc->LeadOut;
    for (int t = 1; t <= kMaxTrack; ++t) {
        const disc::TocTrack& track = toc->Tracks[t];
        if (!track.Present) continue;
        tracks[t].Start = track.Start;
        tracks[t].Control = track.Control;
        tracks[t].Session = track.Session;
    }
    for (int t = entry.FirstTrack; t <= entry.LastTrack; ++t)
        tracks[t].Length = toc->Tracks[t].Length;
    // The counts add up over the sessions.
    DiscInfo.DataTracks += toc->DataTracks;
    DiscInfo.AudioTracks += toc->AudioTracks;

    if (DiscInfo.AudioTracks) ParseCdText();
    return true;
}

bool CRVKDoc::ParseDvdToc(int session) {
    if (!m_pDevice || !m_pDevice->m_pTransferBuffer || session < 1 || session > kTableSessions)
        return false;
    CRVKDevice& device = *m_pDevice;
    const int row = session - 1;
    // The disc information (READ DISC INFORMATION) the DVD document holds.
    const disc::DvdDiscInformation info = disc::DecodeDvdDiscInformation(DvdDiscInformation);
    DiscInfo.FirstTrack = info.FirstTrack;
    DiscInfo.LastTrack = info.LastTrack;
    DiscInfo.Sessions = info.Sessions;
    DiscInfo.SessionCount = DiscInfo.Sessions;
    DiscInfo.TrackCount = info.TrackCount;
    for (int r = 0; r < 2; ++r) {
        TrackTable[r][1].Control = 4;
        TrackTable[r][kLeadOutEntry].Control = 4;
        TrackTable[r][1].Session = uint8_t(r + 1);
    }
    SessionEntry& entry = SessionTable[row];
    entry.FirstTrack = entry.LastTrack = DiscInfo.FirstTrack;
    entry.TrackCount = 1;
    DiscInfo.BlockSize = 2048;
    if (device.GetConfiguration(1, 0) == SCSI_OK)
        DiscInfo.DiscType = disc::DvdCurrentProfile(Sector(device));

    uint8_t structure[2052];
    device.ReadDiscStructure(0, 0, 0x01, DvdCopyright);
    device.ReadDiscStructure(0, 0, 0x05, DvdManufacturer);
    ScsiResult result = SCSI_OK;
    for (int attempt = 0; attempt < 3; ++attempt)
        if ((result = device.ReadDiscStructure(0, 0, 0x00, structure)) == SCSI_OK) break;
    if (result != SCSI_OK) {
        rvk::CdCommands::ShowSenseText(result);
        return false;
    }
    std::memcpy(DvdPhysicalFormat, structure, sizeof DvdPhysicalFormat);
    const disc::DvdLayer layer0 = disc::DecodeDvdLayer(structure);
    std::optional<disc::DvdLayer> layer1;
    // Parallel paths: layer 1 has its own data area, read from its own descriptor.
    if (layer0.TwoLayers && !layer0.OppositePaths &&
        device.ReadDiscStructure(1, 0, 0x00, structure) == SCSI_OK)
        layer1 = disc::DecodeDvdLayer(structure);
    const disc::DvdDataArea area = disc::DvdDataAreaOf(layer0, layer1);
    DataAreaStart = area.Start;
    DataAreaEnd = area.End;
    Layer0End = area.Layer0End;

    // The session's track.
    if ((result = device.ReadTrackInfo(uint32_t(session))) != SCSI_OK) {
        rvk::CdCommands::ShowSenseText(result);
        return false;
    }
    std::memcpy(DvdTrackInformation[row], device.m_pTransferBuffer, 36);
    const disc::DvdTrack track = disc::DecodeDvdTrackInformation(DvdTrackInformation[row]);
    entry.DvdStart = track.Start;
    entry.Start = track.Size;
    entry.DvdEnd = track.Start + track.Size;
    TrackTable[row][1].Start = track.Start;
    TrackTable[row][1].Length = track.Size;
    TrackTable[row][kLeadOutEntry].Start = entry.DvdEnd;
    DiscInfo.SectorCount = DataAreaEnd > DataAreaStart ? DataAreaEnd - DataAreaStart : track.Size;
    DiscInfo.DiscPresent = 1;
    return true;
}

bool CRVKDoc::ParseCdText() {
    const ScsiResult result = m_pDevice ? m_pDevice->ReadCdText() : SCSI_DRIVER_ERROR;
    if (result != SCSI_OK) {
        rvk::CdCommands::ShowSenseText(result);
        return false;
    }
    DecodeCdText(m_pDevice->m_pTransferBuffer, kCdTextRequest);
    return true;
}

void CRVKDoc::DecodeCdText(const uint8_t* data, uint32_t available) {
    StoreCdText(disc::DecodeCdText({data, available}));
}

void CRVKDoc::StoreCdText(const disc::CdText& text) {
    const std::pair<const disc::CdText::Texts*, std::array<std::string, kCdTextTracks>*> fields[] =
        {{&text.Title, &CdTextTitle},           {&text.Performer, &CdTextPerformer},
         {&text.Songwriter, &CdTextSongwriter}, {&text.Composer, &CdTextComposer},
         {&text.Arranger, &CdTextArranger},     {&text.Genre, &CdTextGenre}};
    for (const auto& [decoded, stored] : fields)
        for (int t = 0; t < kCdTextTracks; ++t)
            if ((*decoded)[t]) (*stored)[t] = *(*decoded)[t];
}

void CRVKDoc::ClassifyDisc() {
    DiscInfoBlock& d = DiscInfo;
    const int first = std::clamp<int>(d.FirstTrack, 1, 99);
    const disc::DiscClass c = disc::ClassifyDisc(
        {d.DiscType, d.DiscKind, d.DataTracks, d.TrackCount, TrackTable[0][first].Control},
        AtipOf(AtipBuffer));
    d.DiscType = c.DiscType;
    d.DiscKind = c.DiscKind;
    if (c.CapacityMinutes) d.SetCapacityMinutes(*c.CapacityMinutes);
    if (c.BlankFileSystem) d.FileSystem = kFileSystemBlank;
}

bool CRVKDoc::LookupAtipManufacturer() {
    const char* name = disc::FindAtipManufacturer(AtipOf(AtipBuffer));
    std::snprintf(DiscInfo.MediaId, sizeof DiscInfo.MediaId, "%.47s", name ? name : "UNREADABLE");
    return name != nullptr;
}

bool CRVKDoc::ReadDvdMediaId() {
    std::snprintf(DiscInfo.MediaId, sizeof DiscInfo.MediaId, "%s", "UNREADABLE");
    if (!m_pDevice || !WaitUntilReady(*m_pDevice)) return false;
    uint8_t s[2052] = {};
    const uint8_t format = disc::DvdMediaIdFormat(DiscInfo.DiscType);
    if (m_pDevice->ReadDiscStructure(0, 0, format, s) != SCSI_OK) return false;
    std::snprintf(DiscInfo.MediaId, sizeof DiscInfo.MediaId, "%.47s",
                  disc::DecodeDvdMediaId(s, format).c_str());
    return true;
}

bool CRVKDoc::DetectFileSystem() {
    if (!m_pDevice || !m_pDevice->m_pTransferBuffer) return false;
    CRVKDevice& device = *m_pDevice;
    const bool cd = MediaMode != kMediaDvd;
    // An Apple partition map names an HFS partition.
    if (cd && DiscInfo.DiscKind != kDiscKindCdEnhanced && device.ReadRaw12(0, 1) == SCSI_OK &&
        disc::NamesHfsPartition(RawSector(device)))
        DiscInfo.FileSystem = kFileSystemHfs;
    DiscId = "UNREADABLE";
    const int lastSession = std::clamp<int>(DiscInfo.SessionCount, 1, kTableSessions);
    const int firstTrack = std::clamp<int>(SessionTable[lastSession - 1].FirstTrack, 1, 99);
    uint32_t a = TrackTable[lastSession - 1][firstTrack].Start + 16 - (cd ? 150 : 0);
    // The volume descriptors.
    for (;;) {
        Bytes descriptor;
        if (cd) {
            if (device.ReadRaw12(a, 1) != SCSI_OK) return false;
            const disc::RawDescriptor raw = disc::DescriptorOfRawSector(RawSector(device));
            TrackTable[0][0].DataMode = raw.DataMode;
            descriptor = raw.Descriptor;
        } else {
            if (device.Read10(a, 1) != SCSI_OK) return false;
            TrackTable[0][0].DataMode = 0x10;
            descriptor = Sector(device);
        }
        ++a;
        const uint8_t type = disc::DescriptorType(descriptor);
        if (type <= 3) {
            std::memcpy(VolumeDescriptors[type]->m_pData, descriptor.data(), descriptor.size());
            if (disc::IsElToritoBootRecord(descriptor)) DiscInfo.Bootable = 1;
        }
        if (type == 255 || a >= 20) break;
    }
    const Bytes pvd = Descriptor(VolumeDescriptors[1]), svd = Descriptor(VolumeDescriptors[2]);
    DiscInfo.FileSystem = disc::VolumeFileSystem(pvd, svd, DiscInfo.FileSystem);
    DiscId = disc::VolumeIdentifier(pvd);
    return true;
}

uint8_t CRVKDoc::DetectRecordMode() {
    if (!m_pDevice || !m_pDevice->m_pTransferBuffer) return kRecordNotTested;
    CRVKDevice& device = *m_pDevice;
    auto session = [&](int row, int firstTrack) {
        const int last = std::clamp<int>(SessionTable[row].LastTrack, 1, 99);
        return disc::RecordModeFacts::Session{TrackTable[row][std::clamp(firstTrack, 1, 99)].Start,
                                              TrackTable[row][kLeadOutEntry].Start,
                                              (TrackTable[row][last].Control & 4) != 0};
    };
    const disc::RecordModeFacts facts{DiscInfo.DiscKind,
                                      DiscInfo.SessionCount,
                                      DiscInfo.Sessions,
                                      DiscInfo.SessionIncomplete,
                                      session(0, DiscInfo.FirstTrack),
                                      session(1, SessionTable[1].FirstTrack)};
    // A packet track descriptor in the pregap names the packet kind.
    if (device.ReadRaw12(disc::PregapSector(facts), 1) == SCSI_OK)
        if (const std::optional<uint8_t> packet = disc::PacketRecordMode(RawSector(device)))
            return *packet;
    fw::WaitAndPumpMessages(5);
    const bool read = device.ReadRaw12(disc::RunOutSector(facts), 1) == SCSI_OK;
    return disc::RecordModeOf(facts, read ? std::optional<Bytes>(RawSector(device)) : std::nullopt);
}

void CRVKDoc::DetectDvdVideo() {
    if (!m_pDevice || !m_pDevice->m_pTransferBuffer) return;
    if (m_pDevice->Read10(disc::RootDirectoryAddress(Descriptor(VolumeDescriptors[1])), 1) !=
        SCSI_OK)
        return;
    if (disc::HoldsVideoFolder(Sector(*m_pDevice))) DiscInfo.FileSystem = kFileSystemDvdVideo;
}

void CRVKDoc::SelectReadSpeed() {
    if (!m_pDevice) return;
    CRVKDevice& device = *m_pDevice;
    device.m_speedIndex =
        disc::ChooseReadSpeed({MediaMode == kMediaDvd, device.m_speedIndex, DiscInfo.DiscKind,
                               TrackTable[0][0].DataMode, DiscInfo.DiscType, DvdPhysicalFormat});
    device.SetSpeed();
    DiscInfo.ReadSpeed = device.m_speedIndex;
}
