/*
 * Lays out the header panel of a chart page: logo, titles, and one text block with the disc, file,
 * test date and test speed. The mode picks which test outcomes decide whether date and speed are
 * filled in. Without a document the panel ends after the logo and titles.
 */
#include "CMessage.h"

#include <QCoreApplication>

#include <cstdio>
#include <ctime>

#include "CRVKDoc.h"
#include "MediaMode.h"
#include "TestSpeeds.h"
#include "framework/MessageBox.h"

namespace {

// The name and extension of a path, without its folders.
std::string BaseName(const std::string& path) {
    // Either kind of slash ends a folder, so "C:\discs/a.dat" gives "a.dat"; a path without one is
    // returned whole.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

CMessage::CMessage(rvk::chartkit::QCPage*, CRVKDoc* document, int mode)
    : m_mode(mode), m_pDoc(document) {}

void CMessage::InitGraph() {
    const std::string logo =
        QCoreApplication::applicationDirPath().toStdString() + "/VarnetLogo.bmp";
    AddBitmap(logo, {0.1, 0.1, 0.35, 0.235}, 1);
    SetFont("Arial", 18);
    SetFontStyle(3);
    AddText(rvk::framework::AppTitle(), 0.37, 0.235, kBaseline);
    SetFont("Arial", 5);
    AddText("TM", 0.48, 0.12, kTopLeft);
    SetFont("Arial", 12);
    AddText("CD Analyzer", 0.52, 0.235, kBaseline);
    SetFont("Arial", 10);
    if (!m_pDoc) return;
    const CRVKDoc& d = *m_pDoc;
    std::string block = "Disc ID: " + d.DiscId + "\n" + "File: " + BaseName(d.FilePath) + "\n";
    // Mode 0 looks at the error test alone; the other page counts a run of either the analog or
    // the blank test.
    const bool ran = m_mode == 0
                         ? d.TestOutcomes[kErrorTestStatus] != 0
                         : d.TestOutcomes[kAnalogStatus] != 0 || d.TestOutcomes[kBlankStatus] != 0;
    std::string date, speedText;
    if (ran) {
        const std::time_t t = static_cast<std::time_t>(d.DiscInfo.TestTime);
        std::tm local{};
        char text[64] = "";
        // A zero time or a failed conversion leaves the text empty, so the label stands without a
        // date.
        if (d.DiscInfo.TestTime != 0 && localtime_r(&t, &local))
            std::strftime(text, sizeof text, "%B %d, %Y", &local);
        date = text;
        const bool dvd = MediaMode == kMediaDvd;
        // With the blank test not run, the analog page shows the fixed analog speed; otherwise the
        // speed comes from the stored ReadSpeed.
        const int speed = m_mode == 1 && d.TestOutcomes[kBlankStatus] == 0
                              ? rvk::charts::AnalogTestSpeed(dvd)
                              : rvk::charts::TestSpeedAt(dvd, d.DiscInfo.ReadSpeed);
        // Speed 0 means none is known, and the label stays alone.
        if (speed) {
            speedText = std::to_string(speed) + "X";
            if (rvk::charts::IsMaxSpeed(dvd, speed)) speedText += " MAX";
        }
        block += "Test Date: " + date + "\n" + "Test Speed: " + speedText + "\n";
    } else {
        block += "Test Date:\nTest Speed:\n";
    }
    AddText(block, 0.1, 0.35, kTopLeft);
}
