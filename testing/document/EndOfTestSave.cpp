// The end of a test: the test file named and saved in the data folder (or its name left to the
// operator's Save As), then the results chosen for automatic printing, one view after the other.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "CRVKDoc.h"
#include "DocumentContext.h"
#include "MediaMode.h"
#include "TestThreadBlock.h"
#include "framework/DocumentsFolder.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/Messages.h"

namespace fw = rvk::framework;

namespace {

// The volume identifier in the primary volume descriptor.
constexpr size_t kVolumeIdStart = 40;
// The descriptors are kept by their type: 1 is the primary volume descriptor.
constexpr size_t kPrimaryDescriptor = 1;
constexpr size_t kVolumeIdEnd = 72;
// The operator's name for the file is cut to this many bytes.
constexpr size_t kMaxUserName = 64;
// A taken name is tried again with "_2" up to this suffix.
constexpr int kLastSuffix = 999;
// The waits of the printing end here all the same: a view that never draws and a Print All
// page that never ends do not hold the end of the test for ever.
constexpr uint32_t kSummaryDrawnMs = 30000;
constexpr uint32_t kPrintAllMs = 120000;

bool Cannot() {
    fw::AfxMessageBox("Cannot Create File", fw::MB_ICONSTOP | fw::MB_SYSTEMMODAL);
    return false;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A disc's or the operator's text as one name in the data folder: a byte other than a letter,
// a digit, '_' or '-' becomes '_', so no separator, point or control byte reaches the path.
std::string SafeName(std::string text) {
    for (char& c : text) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!kept) c = '_';
    }
    return text;
}

// The volume identifier up to its first zero byte, trailing blanks cut; empty when the
// descriptor has none (an audio disc).
std::string VolumeName(const AlignedBuffer* descriptor) {
    if (!descriptor || !descriptor->m_pData) return {};
    const auto* id = reinterpret_cast<const char*>(descriptor->m_pData) + kVolumeIdStart;
    std::string name(id, strnlen(id, kVolumeIdEnd - kVolumeIdStart));
    name.erase(name.find_last_not_of(' ') + 1);
    return SafeName(name);
}

// "RVK_20240131_235959" in local time; the second program's begin with "RVK2", so the two
// never make the same name in the same second.
std::string GeneratedName(int instance) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = {};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    return std::string(instance == 2 ? "RVK2" : "RVK") + "_" + stamp;
}

// Saves the document as a new file base + ext in the folder, or base_2 + ext ... when the name
// is taken: an existing file is never replaced. False (the path as before) after "Cannot
// Create File".
bool SaveUnder(CRVKDoc& doc, const std::string& folder, const std::string& base,
               const std::string& ext) {
    namespace stdfs = std::filesystem;
    const std::string previous = doc.FilePath;
    for (int n = 1; n <= kLastSuffix; ++n) {
        const std::string name = base + (n > 1 ? "_" + std::to_string(n) : "") + ext;
        const stdfs::path path = stdfs::path(folder) / name;
        // Never anywhere but in the folder itself.
        if (path.parent_path() != stdfs::path(folder) || path.filename() != name) break;
        std::error_code error;
        const stdfs::file_type type = stdfs::symlink_status(path, error).type();
        if (type != stdfs::file_type::not_found && type != stdfs::file_type::none) continue;
        bool taken = false;
        if (doc.SaveNewDocument(path.string(), &taken)) return true;
        if (!taken) break;
    }
    doc.FilePath = previous;
    return Cannot();
}

} // namespace

bool CRVKDoc::SaveTestData() {
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    const bool automated = context.AutomatedRun();
    const bool prompt = context.AutoSavePrompt();
    if (!automated && prompt) {
        const rvk::DocumentContext::DriveTitleText& title = context.DriveTitle();
        const std::string text = std::string(title, strnlen(title, sizeof title)) +
                                 (g_testThreadBlock.Abort ? " Aborted" : " Finished") +
                                 "\r\nSave Data?";
        if (fw::AfxMessageBox(text, fw::MB_YESNO | fw::MB_ICONQUESTION | fw::MB_SYSTEMMODAL) !=
            fw::IDYES)
            return true;
    }
    const std::string documents = fw::DocumentsFolder(true);
    if (!IsFolder(documents)) return Cannot();
    // Not made here: without it nothing is saved.
    const std::string data = documents + "/RVK Data";
    const std::string ext = MediaMode == kMediaDvd ? ".yrn" : ".rvk";
    std::string base =
        context.SwitchV() ? VolumeName(VolumeDescriptors[kPrimaryDescriptor].get()) : std::string();
    if (base.empty()) base = GeneratedName(context.InstanceNumber());
    if (automated) return SaveUnder(*this, data, base, ext);

    const auto settings = context.Settings();
    if (settings && settings->EnterUser) {
        const std::string value0 = settings->UserValues[0];
        SetTitle(value0);
        if (!prompt) return SaveUnder(*this, data, SafeName(value0.substr(0, kMaxUserName)), ext);
    } else if (!prompt) {
        return SaveUnder(*this, data, base, ext);
    }
    FilePath = data + "/" + base + ext;
    context.SaveAs();
    return true;
}

bool CRVKDoc::AutoPrintResults() {
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    using View = rvk::DocumentContext::ResultView;
    const rvk::DocumentContext::AutoPrintChoice choice = context.AutoPrint();
    // Read now: the waits dispatch messages, and the document may close meanwhile.
    const bool errorTest = TestOutcomes[kErrorTestStatus] != 0;
    const bool analogTest = TestOutcomes[kAnalogStatus] != 0;
    // By its window: the waits may close the view, and then nothing comes back to the front.
    const fw::WindowHandle remembered = context.ActiveView();

    if (choice.summary && context.OpenResultView(View::Summary)) {
        const fw::WindowHandle summary = context.ActiveView();
        fw::WaitAndPumpUntil([&] { return context.ViewDrawn(summary); }, kSummaryDrawnMs);
        context.PrintView(summary);
    }
    if (choice.errorView && errorTest && context.OpenResultView(View::MainTest))
        context.PrintView(context.ActiveView());
    if (choice.analogView && analogTest && context.OpenResultView(View::Analog))
        context.PrintView(context.ActiveView());
    // The page prints itself; its run is over when PrintAllDone is set.
    if (choice.allCharts && context.OpenResultView(View::ErrorCharts))
        fw::WaitAndPumpUntil([&] { return context.PrintAllDone(); }, kPrintAllMs);
    if (fw::IsWindow(remembered)) context.ActivateView(remembered);
    return true;
}
