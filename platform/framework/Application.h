#pragma once
// The application object of the framework: owns the toolkit's application and its event loop.
// The thread that constructs it is the user-interface thread. Exactly one may exist. This one
// has the message loop, timers, messages and boxes answered unattended, on Qt Core alone; a
// program with windows makes a WidgetApplication (the widgets library) instead.
#include <memory>

class QCoreApplication;

namespace rvk::framework {

class Application {
public:
    // argc and argv must outlive the application (the toolkit keeps them).
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the message loop until Quit; returns the code given to Quit.
    int Run();
    // The event loops the user-interface thread is inside beyond the main one: a modal
    // dialog's or box's, a pumped wait's. 0 in the main loop, and outside any loop.
    static int NestedLoopLevel();
    static void Quit(int code = 0);

    static bool Exists();
    // True on the user-interface thread of the running application.
    static bool IsUiThread();

protected:
    // Makes the toolkit's application object, which the application then owns.
    using ToolkitFactory = QCoreApplication* (*)(int& argc, char** argv);
    Application(int& argc, char** argv, ToolkitFactory makeToolkit);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace rvk::framework
