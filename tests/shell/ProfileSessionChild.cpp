// One operator session of the program's profile in a process of its own (the damaged-profile
// tests start it as an unprivileged user): the profile opened with the program's box for a
// failed save, the settings loaded with the program's box for what the operator is to be
// told, one value typed, the save at close and the flush at exit. Then it prints each box
// shown ("box: " and the text, line ends as \n) and whether a password is in force.
//   profile_session_child FOLDER TITLE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MainFrameSettings.h"
#include "framework/Application.h"
#include "framework/MessageBox.h"
#include "framework/MessageBoxScript.h"
#include "framework/Profile.h"

namespace fw = rvk::framework;

int main(int argc, char** argv) {
    if (argc != 3) return 100;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string folder = argv[1], title = argv[2];
    int qtArgc = 1;
    fw::Application app(qtArgc, argv);
    fw::SetAppTitle(title);
    fw::MessageBoxScript boxes;
    std::string password;
    bool saved = false;
    {
        fw::Profile profile(title, folder);
        profile.SetErrorReporter(
            [](const std::string& message) { fw::AfxMessageBox(message, fw::MB_ICONEXCLAMATION); });
        rvk::shell::MainFrameSettings settings;
        const std::string notice = settings.LoadSettings(profile, 1, password);
        if (!notice.empty()) fw::AfxMessageBox(notice, fw::MB_ICONEXCLAMATION);
        settings.UserValues[0] = "typed";
        saved = settings.SaveSettings(profile, password, rvk::shell::SettingsPassword::Cost::Fast);
        profile.Flush();
    }
    for (std::string text : boxes.Texts()) {
        for (size_t i = 0; (i = text.find('\n', i)) != std::string::npos;)
            text.replace(i, 1, "\\n");
        std::printf("box: %s\n", text.c_str());
    }
    std::printf("saved: %d\npassword: %s\n", saved ? 1 : 0, password.empty() ? "none" : "set");
    return 0;
}
