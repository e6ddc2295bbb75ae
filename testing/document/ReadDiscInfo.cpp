// CRVKDoc: identifying the disc in the analyzer drive: table of contents, CD-Text, ATIP, the
// catalogue number, file system, recording mode, classification and the default test range.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "ByteLayout.h"
#include "CDiscInfo.h"
#include "CMainFrame.h"
#include "CRVKApp.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "CScsiDevice.h"
#include "CdCommands.h"
#include "CommandIds.h"
#include "DiscReadCommands.h"
#include "DiscRootDirectory.h"
#include "DiscTables.h"
#include "DriveBuffer.h"
#include "MediaMode.h"
#include "ViewHint.h"
#include "framework/CMDIChildWnd.h"
#include "framework/CView.h"
#include "framework/MessagePump.h"
#include "framework/WaitCursor.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;

namespace {

constexpr uint32_t kBusyReading = 0x4000;
// The CD test selection that runs the analog test alone.
constexpr int kCdTestsAnalogOnly = 2;
constexpr uint32_t kTocBufferSize = 1203;
constexpr uint32_t kTocHeader = 4;
constexpr uint32_t kTocEntry = 11;
constexpr uint32_t kCdTextRequest = 4096;
constexpr uint32_t kCdTextPack = 18;
constexpr uint32_t kRawSector = 2352;
// How long the drive may take to become ready again before the disc counts as gone.
constexpr uint32_t kReadyWaitMs = 30000;
// How long a whole read may take in program time: the sequence's waits, its reads and one
// stalled read that ends it fit well within it.
constexpr uint32_t kReadBoundMs = 300000;
constexpr uint32_t kAllHints = HINT_CD_TEXT | HINT_CONTROLS | HINT_SUMMARY | HINT_RESCALE |
                               HINT_VOLUME_DESCRIPTOR | HINT_TOC | HINT_DISC_INFO;

// The disc-type byte of the A0 entry, in the form of the analyzer (3, 4) or of standard drives
// (0x20, 0x10).
bool IsXaByte(uint8_t t) {
    return t == 3 || t == 0x20;
}
bool IsCdiByte(uint8_t t) {
    return t == 4 || t == 0x10;
}

CMainFrame* Frame() {
    return theApp.m_pMainWnd;
}

uint32_t Frames(int m, int s, int f) {
    return uint32_t((m * 60 + s) * 75 + f);
}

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

// The start of the table entry, or null when it lies beyond what the drive returned.
const uint8_t* TocEntry(const uint8_t* toc, uint32_t tocBytes, uint32_t index) {
    const uint32_t offset = kTocHeader + index * kTocEntry;
    return offset + kTocEntry <= tocBytes ? toc + offset : nullptr;
}

} // namespace

int CRVKDoc::BcdToBin(uint8_t b) {
    return (b & 15) + (b >> 4) * 10;
}

void CRVKDoc::ReadDiscInfo() {
    // 1, 2. The busy value goes into the drive object too: the disc poll leaves that one
    // alone, so Start is refused for the whole read even while messages are handled.
    if (theApp.BusyFlag || !m_pDevice) return;
    CRVKDevice& device = *m_pDevice;
    const uint32_t savedDriveState = device.m_state;
    TestState = kBusyReading;
    device.m_state = kBusyReading;
    fw::CWaitCursor wait;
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

    // 3, 4.
    OnNewDocument();
    ClearData(0);
    SetTitle(theApp.DriveTitle);
    clearDisc();
    MediaMode = kMediaCd;
    CMainFrame* frame = Frame();
    if (frame) {
        device.m_speedIndex = uint32_t(frame->CDSpeed);
        DiscInfo.ReadSpeed = uint32_t(frame->CDSpeed);
    }

    // 5. The error-rate view in front, unless only the analog test is chosen.
    if (frame && !(frame->CDTests & kCdTestsAnalogOnly)) {
        if (fw::CMDIChildWnd* child = frame->MDIGetActive()) {
            fw::CView* view = child->GetActiveView();
            const char* name = view ? view->GetRuntimeClass()->m_lpszClassName : "";
            if (!std::strcmp(name, "CAnalogView") || !std::strcmp(name, "CDVDAnalogView"))
                frame->OnCmdMsg(ID_SHOW_ERROR_RATES);
        }
    }

    // 6. The table of contents, session by session. A TOC that could not be read, or that
    // lacks the entries of its session, is never parsed: its zeroed buffer would describe a
    // one-track audio disc. Only the sessions parsed count.
    int parsed = 0;
    for (int session = 1; session == 1 || session <= DiscInfo.SessionCount; ++session) {
        if (DiscInfo.DiscKind == kDiscKindBlank) break;
        const ScsiResult result =
            device.ReadFullToc(uint32_t(session), TocBuffer->m_pData, kTocBufferSize, nullptr);
        if (result != SCSI_OK) {
            if (session == 1 && commands->Ended() == DiscReadCommands::End::None &&
                IsBlankDisc(result)) {
                DiscInfo.DiscKind = kDiscKindBlank;
                break;
            }
            CdCommands::ShowSenseText(result);
            break;
        }
        if (!ParseToc(session)) break;
        parsed = session;
    }
    if (ended()) return;
    if (DiscInfo.DiscKind != kDiscKindBlank) {
        // Neither a table of contents nor a blank disc: the disc cannot be read.
        if (!parsed) {
            abandon(kStateTocUnreadable);
            return;
        }
        DiscInfo.SessionCount = uint8_t(parsed);
    }

    // 7, 8.
    const int sessions = std::max<int>(1, DiscInfo.SessionCount);
    if (DiscInfo.DiscKind != kDiscKindBlank)
        DiscInfo.SectorCount = TrackTable[sessions - 1][kLeadOutEntry].Start -
                               TrackTable[0][std::clamp<int>(DiscInfo.FirstTrack, 1, 99)].Start;
    DiscInfo.Sessions = DiscInfo.SessionCount;
    if (DiscInfo.Sessions > 1) DiscInfo.DiscKind = kDiscKindMultiSession;
    if (const uint8_t* next =
            TocEntry(TocBuffer->m_pData, TocBytes(), uint32_t(DiscInfo.LastTrack) + 3);
        next && next[3] == 0xB0 && DiscInfo.Sessions == 1 && DiscInfo.DiscKind != kDiscKindBlank) {
        DiscInfo.Sessions = 2;
        DiscInfo.SessionIncomplete = 1;
    }

    // 9, 10, 11.
    DiscInfo.DiscPresent = 1;
    DiscInfo.RecordMode = kRecordNotTested;
    // A blank disc's ATIP was read when its table of contents was refused.
    if (DiscInfo.DiscKind != kDiscKindBlank) device.ReadAtip(AtipBuffer->m_pData);
    if (ended()) return;
    ClassifyDisc();
    // The lookup reads the ATIP already held, so a second try would only repeat the first.
    if (DiscInfo.DiscType == kDiscTypeCdR || DiscInfo.DiscType == kDiscTypeCdRw)
        LookupAtipManufacturer();
    if (device.m_pRecord && !device.m_pRecord->m_revision.empty() &&
        device.m_pRecord->m_revision[0] == 'T') {
        fw::WaitAndPumpMessages(5500);
        if (!WaitUntilReady(device, &*commands)) {
            // A drive that never became ready again holds no disc the read can trust.
            if (!ended()) abandon(kStateNoDisc);
            return;
        }
    }
    if (DiscInfo.DiscKind != kDiscKindBlank && device.ReadMcn() == SCSI_OK)
        std::memcpy(DiscInfo.UpcEan, device.m_mcn + 9, sizeof DiscInfo.UpcEan);
    DiscInfo.UpcEan[sizeof DiscInfo.UpcEan - 1] = 0;
    if (ended()) return;

    // 12.
    if (DiscInfo.DiscKind == kDiscKindBlank)
        DiscInfo.SectorCount = uint32_t(DiscInfo.CapacityMinutes) * 4500;

    // 14, 15.
    const uint8_t kind = DiscInfo.DiscKind;
    if (kind == kDiscKindAudio || kind == kDiscKindAudioSessions || kind == kDiscKindBlank) {
        DiscInfo.RecordMode = kRecordUnknown;
    } else {
        for (int i = 0; i < 4 && commands->Ended() == DiscReadCommands::End::None; ++i)
            if (DetectFileSystem()) break;
        if (ended()) return;
        DiscInfo.BlockSize = DiscInfo.FileSystem == kFileSystemHfs
                                 ? 2048
                                 : ByteLayout::GetU16(VolumeDescriptors[1]->m_pData, 128);
        if (frame && frame->WriteMode) DiscInfo.RecordMode = DetectRecordMode();
        if (ended()) return;
    }
    if (kind == kDiscKindAudioSessions) DiscInfo.RecordMode = kRecordSessionAtOnce;
    if (kind == kDiscKindAudio || kind == kDiscKindAudioSessions) DiscInfo.BlockSize = 2352;

    // 16. The marker file of the SafeDisc scheme in the disc's root directory.
    SafeDiscFound = 0;
    if (DiscInfo.DiscType == kDiscTypeCdRom && DiscInfo.DiscKind == kDiscKindData) {
        if (frame && frame->Automation) fw::WaitAndPumpMessages(2000);
        const uint8_t* pvd = VolumeDescriptors[1]->m_pData;
        if (RootFileExists(device, pvd, "00000001.TMP") ||
            RootFileExists(device, pvd, "00000002.TMP"))
            SafeDiscFound = 1;
        if (ended()) return;
    }

    // 17, 18, 19. The operator's time in the dialog is not the drive's.
    if (frame && frame->EnterUser) {
        rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
        const uint64_t shown = clock.Milliseconds();
        RunDiscInfoDialog();
        commands->ExtendBound(clock.Milliseconds() - shown);
    }
    if (theApp.MainTestView)
        theApp.MainTestView->MsfDisplay = DiscInfo.DiscKind == kDiscKindAudio ||
                                          DiscInfo.DiscKind == kDiscKindCdEnhanced ||
                                          DiscInfo.DiscKind == kDiscKindAudioSessions;
    TestState = kStateReady;

    // 20. The default range.
    uint32_t start = TrackTable[0][std::clamp<int>(DiscInfo.FirstTrack, 1, 99)].Start;
    uint32_t stop = TrackTable[sessions - 1][kLeadOutEntry].Start;
    if (DiscInfo.DiscKind == kDiscKindBlank) {
        start = 150;
        stop = DiscInfo.SectorCount;
    }
    switch (theApp.CommandLine.CalibrationDisc) {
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

    // 21, 22, 23, 24.
    if (frame) device.m_speedIndex = uint32_t(frame->CDSpeed);
    if (const ScsiResult result = device.SetSpeed(); result != SCSI_OK)
        CdCommands::ShowSenseText(result);
    if (ended()) return;
    commands.reset();
    UpdateAllViews(nullptr, kAllHints);
    if (frame && frame->Automation && theApp.MainTestView) {
        fw::WaitAndPumpMessages(1000);
        device.m_state = savedDriveState;
        theApp.MainTestView->StartTest();
        NewDiscPosted = 0;
        return;
    }
    finish(TestState);
}

bool CRVKDoc::IsBlankDisc(ScsiResult tocResult) {
    // A blank disc has no table of contents (the drive refuses the read as an illegal
    // request) but its ATIP reads back whole.
    if (tocResult != SCSI_ILLEGAL_REQUEST || !m_pDevice) return false;
    return m_pDevice->ReadAtip(AtipBuffer->m_pData) == SCSI_OK && AtipBuffer->m_pData[1] == 26;
}

void CRVKDoc::SetTestRange(uint32_t start, uint32_t stop) {
    if (CRVKMainView* view = theApp.MainTestView) {
        view->SetStartSector(start);
        view->SetStopSector(stop);
    } else {
        StartAt = start;
        StopAt = stop;
    }
}

void CRVKDoc::RunDiscInfoDialog() {
    if (CMainFrame* frame = Frame()) {
        CDiscInfo dialog(*frame, frame);
        dialog.DoModal();
    }
}

uint32_t CRVKDoc::TocBytes() const {
    // The read zeroes the buffer first, so bytes the drive did not send are never stale; the
    // length it claims is believed only as far as the buffer goes.
    const uint8_t* toc = TocBuffer->m_pData;
    return std::min(kTocBufferSize, (uint32_t(toc[0]) << 8 | toc[1]) + 2);
}

bool CRVKDoc::ParseToc(int session) {
    if (MediaMode == kMediaDvd) {
        return ParseDvdToc(session);
    }
    const uint8_t* toc = TocBuffer->m_pData;
    const uint32_t bytes = TocBytes();
    if (session < 1 || session > kTableSessions || bytes < kTocHeader) return false;
    const int row = session - 1;
    SessionEntry& entry = SessionTable[row];

    // 1. Sessions from the header, within the table.
    DiscInfo.SessionCount = uint8_t(std::clamp(int(toc[3]) - int(toc[2]) + 1, 1, kTableSessions));

    const uint8_t* a0 = TocEntry(toc, bytes, 0);
    const uint8_t* a1 = TocEntry(toc, bytes, 1);
    const uint8_t* a2 = TocEntry(toc, bytes, 2);
    // Entries the drive did not send read as zeros: a session without them was not read.
    if (!a0 || !a1 || !a2 || a0[3] != 0xA0 || a1[3] != 0xA1 || a2[3] != 0xA2) return false;
    // 2, 3, 4.
    DiscInfo.DiscType = a0[9];
    auto track = [](uint8_t bcd) { return std::clamp(BcdToBin(bcd), 1, 99); };
    entry.FirstTrack = uint8_t(track(a0[8]));
    if (session == 1) {
        DiscInfo.FirstTrack = entry.FirstTrack;
        if (IsCdiByte(DiscInfo.DiscType)) DiscInfo.FirstTrack = entry.FirstTrack = 1;
    }
    entry.LastTrack = uint8_t(std::max(track(a1[8]), int(entry.FirstTrack)));
    DiscInfo.LastTrack = entry.LastTrack;
    DiscInfo.TrackCount =
        uint8_t(std::max(0, int(DiscInfo.LastTrack) - int(DiscInfo.FirstTrack) + 1));
    entry.TrackCount = uint8_t(entry.LastTrack - entry.FirstTrack + 1);

    // 5. The lead-out.
    TrackEntry* tracks = TrackTable[row];
    tracks[kLeadOutEntry].Start = Frames(BcdToBin(a2[8]), BcdToBin(a2[9]), BcdToBin(a2[10]));

    // 6. The session's track entries; an entry beyond the returned data, or a track number
    // outside 1..99, is not taken.
    for (uint32_t i = 0; i < entry.TrackCount; ++i) {
        const uint8_t* e = TocEntry(toc, bytes, 3 + i);
        if (!e) break;
        const int t = BcdToBin(e[3]);
        if (t < 1 || t > 99) continue;
        tracks[t].Start = Frames(BcdToBin(e[8]), BcdToBin(e[9]), BcdToBin(e[10]));
        tracks[t].Control = e[1] & 15;
        tracks[t].Session = e[0];
        if (tracks[t].Control & 4)
            ++DiscInfo.DataTracks;
        else
            ++DiscInfo.AudioTracks;
    }

    // 7. Lengths.
    for (int t = entry.FirstTrack; t <= entry.LastTrack; ++t) {
        const uint32_t next =
            t == entry.LastTrack ? tracks[kLeadOutEntry].Start : tracks[t + 1].Start;
        tracks[t].Length = next > tracks[t].Start ? next - tracks[t].Start : 0;
    }
    entry.Start = tracks[entry.FirstTrack].Start;

    // 8.
    if (DiscInfo.AudioTracks) ParseCdText();
    return true;
}

bool CRVKDoc::ParseDvdToc(int session) {
    if (!m_pDevice || !m_pDevice->m_pTransferBuffer || session < 1 || session > kTableSessions)
        return false;
    CRVKDevice& device = *m_pDevice;
    const int row = session - 1;
    // The disc information (READ DISC INFORMATION) the DVD document holds: first track, session
    // count, last track in the last session, and whether that session is complete.
    const uint8_t* info = DvdDiscInformation;
    DiscInfo.FirstTrack = uint8_t(std::clamp<int>(info[3], 1, 99));
    DiscInfo.LastTrack = uint8_t(std::clamp<int>(info[6], DiscInfo.FirstTrack, 99));
    DiscInfo.Sessions = uint8_t(std::clamp<int>(info[4], 1, kTableSessions));
    DiscInfo.SessionCount = DiscInfo.Sessions;
    const bool lastComplete = ((info[2] >> 2) & 3) == 3;
    int tracks = DiscInfo.LastTrack - DiscInfo.FirstTrack + 1 - (lastComplete ? 0 : 1);
    DiscInfo.TrackCount = uint8_t(std::max(0, tracks));
    for (int r = 0; r < 2; ++r) {
        TrackTable[r][1].Control = 4;
        TrackTable[r][kLeadOutEntry].Control = 4;
        TrackTable[r][1].Session = uint8_t(r + 1);
    }
    SessionEntry& entry = SessionTable[row];
    entry.FirstTrack = entry.LastTrack = DiscInfo.FirstTrack;
    entry.TrackCount = 1;
    DiscInfo.BlockSize = 2048;
    if (device.GetConfiguration(0, 0) == SCSI_OK) DiscInfo.DiscType = device.m_pTransferBuffer[7];

    uint8_t structure[2052];
    device.ReadDiscStructure(0, 0, 0x01, DvdCopyright);
    device.ReadDiscStructure(0, 0, 0x05, DvdManufacturer);
    ScsiResult result = SCSI_OK;
    for (int attempt = 0; attempt < 3; ++attempt)
        if ((result = device.ReadDiscStructure(0, 0, 0x00, structure)) == SCSI_OK) break;
    if (result != SCSI_OK) {
        CdCommands::ShowSenseText(result);
        return false;
    }
    std::memcpy(DvdPhysicalFormat, structure, sizeof DvdPhysicalFormat);
    // Physical sector numbers of the layer descriptor (after the 4-byte header); the data area
    // begins at physical sector 0x30000, which is address 0.
    auto psn = [](const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; };
    constexpr uint32_t kFirstPsn = 0x30000;
    const uint8_t* layer = structure + 4;
    const bool twoLayers = (layer[2] & 0x60) != 0;
    const bool opposite = (layer[2] & 0x10) != 0;
    const uint32_t startPsn = psn(layer + 5), endPsn = psn(layer + 9),
                   layer0EndPsn = psn(layer + 13);
    DataAreaStart = startPsn >= kFirstPsn ? startPsn - kFirstPsn : 0;
    if (!twoLayers) {
        DataAreaEnd = endPsn >= kFirstPsn ? endPsn - kFirstPsn + 1 : 0;
        Layer0End = DataAreaEnd;
    } else if (!opposite) {
        // Parallel paths: layer 1 has its own data area, read from its own descriptor.
        Layer0End = endPsn >= kFirstPsn ? endPsn - kFirstPsn + 1 : 0;
        uint32_t layer1Sectors = 0;
        if (device.ReadDiscStructure(1, 0, 0x00, structure) == SCSI_OK) {
            const uint32_t s1 = psn(structure + 4 + 5), e1 = psn(structure + 4 + 9);
            layer1Sectors = e1 >= s1 ? e1 - s1 + 1 : 0;
        }
        DataAreaEnd = Layer0End + layer1Sectors;
    } else {
        // Opposite paths: layer 1 runs back from the complement of layer 0's end to the
        // complement of the data area's end.
        Layer0End = layer0EndPsn >= kFirstPsn ? layer0EndPsn - kFirstPsn + 1 : 0;
        const uint32_t layer1Last = ~endPsn & 0xFFFFFF;
        const uint32_t layer1Sectors =
            layer0EndPsn >= layer1Last ? layer0EndPsn - layer1Last + 1 : 0;
        DataAreaEnd = Layer0End + layer1Sectors;
    }

    // The session's track.
    if ((result = device.ReadTrackInfo(uint32_t(session))) != SCSI_OK) {
        CdCommands::ShowSenseText(result);
        return false;
    }
    std::memcpy(DvdTrackInformation[row], device.m_pTransferBuffer, 36);
    const uint32_t trackStart = GetBe32(DvdTrackInformation[row] + 8);
    const uint32_t trackSize = GetBe32(DvdTrackInformation[row] + 24);
    entry.DvdStart = trackStart;
    entry.Start = trackSize;
    entry.DvdEnd = trackStart + trackSize;
    TrackTable[row][1].Start = trackStart;
    TrackTable[row][1].Length = trackSize;
    TrackTable[row][kLeadOutEntry].Start = entry.DvdEnd;
    DiscInfo.SectorCount = DataAreaEnd > DataAreaStart ? DataAreaEnd - DataAreaStart : trackSize;
    DiscInfo.DiscPresent = 1;
    return true;
}

bool CRVKDoc::ParseCdText() {
    const ScsiResult result = m_pDevice ? m_pDevice->ReadCdText() : SCSI_DRIVER_ERROR;
    if (result != SCSI_OK) {
        CdCommands::ShowSenseText(result);
        return false;
    }
    DecodeCdText(m_pDevice->m_pTransferBuffer, kCdTextRequest);
    return true;
}

void CRVKDoc::DecodeCdText(const uint8_t* data, uint32_t available) {
    // Only the packs the drive returned count, however many it claims: the rest of the
    // transfer buffer holds whatever an earlier read left there.
    if (available < 4) return;
    const uint32_t returned = std::min(available, (uint32_t(data[0]) << 8 | data[1]) + 2);
    std::string collecting[5];
    int chosenBlock = -1;
    std::array<std::string, kCdTextTracks>* fields[5] = {
        &CdTextTitle, &CdTextPerformer, &CdTextSongwriter, &CdTextComposer, &CdTextArranger};
    for (uint32_t k = 0; k <= 256; ++k) {
        const uint32_t offset = 4 + k * kCdTextPack;
        if (offset + kCdTextPack > returned) break;
        const uint8_t* pack = data + offset;
        if (pack[2] != uint8_t(k)) break;
        const uint8_t type = pack[0];
        const int trackNumber = pack[1] & 0x7F;
        const uint8_t position = pack[3];
        if (position & 0x80) continue; // double-byte text
        // Texts come from one block (one language): the first single-byte one. A later
        // block would overwrite them with its own, leaving a mixture of languages.
        const int block = (position >> 4) & 7;
        if (chosenBlock < 0) chosenBlock = block;
        if (block != chosenBlock) continue;
        const uint8_t* text = pack + 4;
        if (type >= 0x80 && type <= 0x84) {
            const int field = type - 0x80;
            int completed = 0;
            for (int i = 0; i < 12; ++i) {
                if (text[i]) {
                    collecting[field] += char(text[i]);
                    continue;
                }
                const int target = trackNumber + completed++;
                // The arrays hold the album and tracks 1 to 98; the rest has no place.
                if (target < kCdTextTracks) (*fields[field])[target] = collecting[field];
                collecting[field].clear();
            }
        } else if (type == 0x87) {
            const int code = text[0] << 8 | text[1];
            if ((position & 15) == 0 && code < kCdTextGenreCount && trackNumber < kCdTextTracks)
                CdTextGenre[trackNumber] = CdTextGenres[code];
        }
    }
}

void CRVKDoc::ClassifyDisc() {
    DiscInfoBlock& d = DiscInfo;
    const uint8_t t = d.DiscType;
    const uint8_t data = d.DataTracks, n = d.TrackCount;
    if (IsCdiByte(t)) {
        d.DiscType = kDiscTypeCdI;
        d.DiscKind = kDiscKindData;
        return;
    }
    if (d.DiscKind != kDiscKindBlank) {
        if (d.DiscKind == kDiscKindMultiSession) {
            if (data == 0) {
                d.DiscType = kDiscTypeCdDa;
                d.DiscKind = kDiscKindAudioSessions;
            } else {
                d.DiscType = kDiscTypeCdRom;
                const int first = std::clamp<int>(d.FirstTrack, 1, 99);
                if (data == n)
                    d.DiscKind = kDiscKindDataSessions;
                else
                    d.DiscKind = (TrackTable[0][first].Control & 4) ? kDiscKindMixedMode
                                                                    : kDiscKindCdEnhanced;
                if (IsXaByte(t)) d.DiscType = kDiscTypeCdRomXa;
            }
        } else if (data == 0) {
            d.DiscType = kDiscTypeCdDa;
            d.DiscKind = kDiscKindAudio;
        } else if (data == n) {
            if (t == 0) {
                d.DiscType = kDiscTypeCdRom;
                d.DiscKind = kDiscKindData;
            } else if (IsXaByte(t)) {
                d.DiscType = kDiscTypeCdRomXa;
                d.DiscKind = kDiscKindData;
            }
        } else {
            d.DiscType = kDiscTypeCdRom;
            d.DiscKind = kDiscKindMixedMode;
            if (IsXaByte(t)) {
                d.DiscType = kDiscTypeCdRomXa;
                d.DiscKind = kDiscKindData;
            }
        }
    }
    const uint8_t* atip = AtipBuffer->m_pData;
    if (atip[1] == 26) {
        d.DiscType = (atip[6] & 0x40) ? kDiscTypeCdRw : kDiscTypeCdR;
        d.SetCapacityMinutes(atip[12]);
        if (d.DiscKind == kDiscKindBlank) d.FileSystem = kFileSystemBlank;
    }
}

bool CRVKDoc::LookupAtipManufacturer() {
    const uint8_t* atip = AtipBuffer->m_pData;
    const uint8_t m = atip[8], s = atip[9], f = uint8_t(atip[10] / 10 * 10);
    std::snprintf(DiscInfo.MediaId, sizeof DiscInfo.MediaId, "%s", "UNREADABLE");
    for (const AtipManufacturer& row : AtipManufacturerTable) {
        if (row.minute == m && row.second == s && row.frame == f) {
            std::snprintf(DiscInfo.MediaId, sizeof DiscInfo.MediaId, "%.47s", row.name);
            return true;
        }
    }
    return false;
}

bool CRVKDoc::ReadDvdMediaId() {
    std::snprintf(DiscInfo.MediaId, sizeof DiscInfo.MediaId, "%s", "UNREADABLE");
    if (!m_pDevice || !WaitUntilReady(*m_pDevice)) return false;
    uint8_t s[2052] = {};
    const uint8_t type = DiscInfo.DiscType;
    std::string text;
    if (type == 17 || type == 19 || type == 20 || type == 21) {
        if (m_pDevice->ReadDiscStructure(0, 0, 0x0E, s) != SCSI_OK) return false;
        text.assign(reinterpret_cast<const char*>(s + 21), 6);
        text.append(reinterpret_cast<const char*>(s + 29), 6);
    } else {
        if (m_pDevice->ReadDiscStructure(0, 0, 0x11, s) != SCSI_OK) return false;
        auto upTo0 = [](const uint8_t* p, size_t n) {
            return std::string(reinterpret_cast<const char*>(p),
                               strnlen(reinterpret_cast<const char*>(p), n));
        };
        char revision[8];
        std::snprintf(revision, sizeof revision, "%.3u", unsigned(s[34]));
        text = upTo0(s + 23, 8) + " " + upTo0(s + 31, 3) + " " + revision;
    }
    std::snprintf(DiscInfo.MediaId, sizeof DiscInfo.MediaId, "%.47s", text.c_str());
    return true;
}

bool CRVKDoc::DetectFileSystem() {
    if (!m_pDevice || !m_pDevice->m_pTransferBuffer) return false;
    CRVKDevice& device = *m_pDevice;
    const uint8_t* raw = device.m_pTransferBuffer;
    const bool cd = MediaMode != kMediaDvd;
    // 1. An Apple partition map names an HFS partition.
    if (cd && DiscInfo.DiscKind != kDiscKindCdEnhanced && device.ReadRaw12(0, 1) == SCSI_OK &&
        std::memcmp(raw + 1088, "Apple_HFS", 10) == 0)
        DiscInfo.FileSystem = kFileSystemHfs;
    // 2, 3.
    DiscId = "UNREADABLE";
    const int lastSession = std::clamp<int>(DiscInfo.SessionCount, 1, kTableSessions);
    const int firstTrack = std::clamp<int>(SessionTable[lastSession - 1].FirstTrack, 1, 99);
    uint32_t a = TrackTable[lastSession - 1][firstTrack].Start + 16 - (cd ? 150 : 0);
    // 4. The volume descriptors.
    for (;;) {
        const uint8_t* descriptor = nullptr;
        if (cd) {
            if (device.ReadRaw12(a, 1) != SCSI_OK) return false;
            const bool mode2 = raw[15] == 2;
            TrackTable[0][0].DataMode = mode2 ? 0x20 : 0x10;
            descriptor = raw + (mode2 ? 24 : 16);
        } else {
            if (device.Read10(a, 1) != SCSI_OK) return false;
            TrackTable[0][0].DataMode = 0x10;
            descriptor = raw;
        }
        ++a;
        const uint8_t type = descriptor[0];
        if (type <= 3) {
            std::memcpy(VolumeDescriptors[type]->m_pData, descriptor, 2048);
            if (type == 0 && std::memcmp(descriptor + 7, "EL TORITO SPECIFICATION", 24) == 0)
                DiscInfo.Bootable = 1;
        }
        if (type == 255 || a >= 20) break;
    }
    // 5. Joliet by its escape sequence in the supplementary descriptor.
    const uint8_t* pvd = VolumeDescriptors[1]->m_pData;
    const uint8_t* svd = VolumeDescriptors[2]->m_pData;
    if (pvd[1] == 'C') {
        const bool joliet = svd[88] == 0x25 && svd[89] == 0x2F &&
                            (svd[90] == 0x40 || svd[90] == 0x43 || svd[90] == 0x45);
        const bool hfs = DiscInfo.FileSystem == kFileSystemHfs;
        if (joliet)
            DiscInfo.FileSystem = hfs ? kFileSystemJolietHfs : kFileSystemJoliet;
        else if (DiscInfo.FileSystem != kFileSystemDvdVideo)
            DiscInfo.FileSystem = hfs ? kFileSystemIsoHfs : kFileSystemIso9660;
    }
    // 6. The volume identifier: its 32-byte field, up to a zero byte, trailing blanks cut.
    std::string id(reinterpret_cast<const char*>(pvd + 40),
                   strnlen(reinterpret_cast<const char*>(pvd + 40), 32));
    while (!id.empty() && id.back() == ' ')
        id.pop_back();
    DiscId = id;
    return true;
}

uint8_t CRVKDoc::DetectRecordMode() {
    if (!m_pDevice || !m_pDevice->m_pTransferBuffer) return kRecordNotTested;
    CRVKDevice& device = *m_pDevice;
    const uint8_t* raw = device.m_pTransferBuffer;
    const uint8_t kind = DiscInfo.DiscKind;
    const bool sessionKinds = kind == kDiscKindCdEnhanced || kind == kDiscKindAudioSessions ||
                              kind == kDiscKindDataSessions;
    const int firstTrack = std::clamp<int>(DiscInfo.FirstTrack, 1, 99);
    const uint32_t firstStart = TrackTable[0][firstTrack].Start;
    const bool second = sessionKinds && DiscInfo.SessionCount > 1;
    int32_t b = 0;
    if (second)
        b = int32_t(TrackTable[1][std::clamp<int>(SessionTable[1].FirstTrack, 1, 99)].Start) -
            int32_t(firstStart);
    // 2.
    uint8_t mode =
        (kind == kDiscKindMultiSession || sessionKinds) ? kRecordSessionAtOnce : kRecordDiscAtOnce;
    // 1, 3. A packet track descriptor in the pregap names the packet kind.
    const bool pregapRead = device.ReadRaw12(uint32_t(b - 8), 1) == SCSI_OK;
    if (pregapRead &&
        (std::memcmp(raw + 16, "TDI", 3) == 0 || std::memcmp(raw + 24, "TDI", 3) == 0)) {
        if (raw[25] == 0x90) return kRecordVariablePacket;
        if (raw[25] == 0x91) return kRecordFixedPacket;
        if (raw[33] == 0x90) return kRecordVariablePacket;
        if (raw[33] == 0x91) return kRecordFixedPacket;
    }
    // No packet byte: the block before the lead-out tells Track-at-Once by its run-out. Only
    // a data track has a mode byte there; an audio track's last sector holds samples.
    const int row = second ? 1 : 0;
    const uint32_t leadOut = TrackTable[row][kLeadOutEntry].Start;
    const bool dataEnds =
        (TrackTable[row][std::clamp<int>(SessionTable[row].LastTrack, 1, 99)].Control & 4) != 0;
    fw::WaitAndPumpMessages(5);
    const bool read =
        device.ReadRaw12(uint32_t(int32_t(leadOut) - int32_t(firstStart) - 1), 1) == SCSI_OK;
    if (!read || (dataEnds && (raw[15] & 0xC0) == 0xC0)) mode = kRecordTrackAtOnce;
    // 4.
    if (DiscInfo.Sessions > 1 && DiscInfo.SessionIncomplete == 1) mode = kRecordSessionAtOnce;
    return mode;
}

void CRVKDoc::DetectDvdVideo() {
    if (!m_pDevice || !m_pDevice->m_pTransferBuffer) return;
    const uint32_t root = ByteLayout::GetU32(VolumeDescriptors[1]->m_pData, 158);
    if (m_pDevice->Read10(root, 1) != SCSI_OK) return;
    const uint8_t* sector = m_pDevice->m_pTransferBuffer;
    for (int i = 0; i <= 2039; ++i)
        if (std::memcmp(sector + i, "VIDEO_TS", 8) == 0) {
            DiscInfo.FileSystem = kFileSystemDvdVideo;
            return;
        }
}

void CRVKDoc::SelectReadSpeed() {
    if (!m_pDevice) return;
    CRVKDevice& device = *m_pDevice;
    if (MediaMode != kMediaDvd) {
        const uint8_t kind = DiscInfo.DiscKind;
        if (device.m_speedIndex >= 5 && kind != kDiscKindAudio && kind != kDiscKindCdEnhanced &&
            kind != kDiscKindMixedMode && !(TrackTable[0][0].DataMode & 0x10))
            device.m_speedIndex = 4;
    } else {
        // The layer descriptor after the record's 4-byte header: book type, then layers.
        const uint8_t book = DvdPhysicalFormat[4] >> 4;
        const bool twoLayers = (DvdPhysicalFormat[6] & 0x60) != 0;
        if (device.m_speedIndex > 2 && (DiscInfo.DiscType == 43 || (book == 2 && twoLayers)))
            device.m_speedIndex = 2;
        if (device.m_speedIndex >= 4) {
            const bool slowBook = book == 2 || book == 3 || book == 9 || book == 10 || book == 13 ||
                                  book == 14 || (book == 0 && twoLayers);
            const uint8_t t = DiscInfo.DiscType;
            if (slowBook || t == 26 || t == 27 || t == 43) device.m_speedIndex = 3;
        }
    }
    device.SetSpeed();
    DiscInfo.ReadSpeed = device.m_speedIndex;
}
