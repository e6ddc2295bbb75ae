#include "framework/Application.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/TimerTable.h"
#include "framework/UiDispatch.h"

namespace rvk::framework {

namespace {

// The receiver of everything queued for the user-interface thread; lives in that thread.
QObject* g_context = nullptr;
std::mutex g_contextMutex;
// What is queued, in order; each queued call runs the oldest. The work stays out of Qt's
// event, which only says "run the next": taking g_contextMutex to fetch it orders the run after
// everything the queuing thread did, also for ThreadSanitizer, which cannot see the locks
// inside Qt's event queue.
std::deque<std::function<void()>> g_queued;

void RunOldestQueued() {
    std::function<void()> fn;
    {
        std::lock_guard<std::mutex> lock(g_contextMutex);
        if (g_queued.empty()) return;
        fn = std::move(g_queued.front());
        g_queued.pop_front();
    }
    fn();
}

QCoreApplication* MakeCoreApplication(int& argc, char** argv) {
    return new QCoreApplication(argc, argv);
}

// True while a thread of the toolkit's pool is still a thread of this process (Linux names it
// by its object name, "Thread (pooled)").
bool PoolThreadAlive() {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("Thread (pooled)", 0) == 0) return true;
    }
    return false;
}

// The toolkit fills large areas on its global pool's threads. Let go, such a thread still runs
// its thread-exit cleanup; a process that ended meanwhile would leave that thread's data behind
// (the leak checker of the test builds reports it). So the application ends only once they are
// gone, within a bound.
void EndPoolThreads() {
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 200 && PoolThreadAlive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

struct Application::Impl {
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QObject> context;
};

Application::Application(int& argc, char** argv) : Application(argc, argv, &MakeCoreApplication) {}

Application::Application(int& argc, char** argv, ToolkitFactory makeToolkit)
    : m_impl(std::make_unique<Impl>()) {
    if (QCoreApplication::instance() != nullptr)
        throw std::logic_error("only one Application may exist");
    m_impl->app.reset(makeToolkit(argc, argv));
    // The toolkit takes the user's locale for everything; numbers the program formats and
    // reads with the C functions must keep their C form ("1.10", never "1,10").
    std::setlocale(LC_NUMERIC, "C");
    m_impl->context = std::make_unique<QObject>();
    std::lock_guard<std::mutex> lock(g_contextMutex);
    g_context = m_impl->context.get();
}

Application::~Application() {
    {
        std::lock_guard<std::mutex> lock(g_contextMutex);
        g_context = nullptr;
    }
    TimerTable::Instance().Clear();
    // Deleting the context and the queue discards what is still queued, which releases any
    // thread waiting in SendMessage or MessageBox.
    m_impl->context.reset();
    std::deque<std::function<void()>> discarded;
    {
        std::lock_guard<std::mutex> lock(g_contextMutex);
        discarded.swap(g_queued);
    }
    discarded.clear();
    EndPoolThreads();
    m_impl->app.reset();
}

namespace {
bool g_mainLoopRunning = false; // the user-interface thread's alone
} // namespace

int Application::Run() {
    g_mainLoopRunning = true;
    const int code = QCoreApplication::exec();
    g_mainLoopRunning = false;
    return code;
}

int Application::NestedLoopLevel() {
    const int level = QThread::currentThread()->loopLevel() - (g_mainLoopRunning ? 1 : 0);
    return level > 0 ? level : 0;
}

void Application::Quit(int code) {
    if (QCoreApplication::instance() != nullptr)
        detail::RunOnUiThread([code] { QCoreApplication::exit(code); });
}

bool Application::Exists() {
    std::lock_guard<std::mutex> lock(g_contextMutex);
    return g_context != nullptr;
}

bool Application::IsUiThread() {
    std::lock_guard<std::mutex> lock(g_contextMutex);
    return g_context != nullptr && QThread::currentThread() == g_context->thread();
}

namespace detail {

bool RunOnUiThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(g_contextMutex);
    if (g_context == nullptr) return false;
    g_queued.push_back(std::move(fn));
    // A lambda without captures: Qt's call object holds no state the other thread reads.
    if (QMetaObject::invokeMethod(
            g_context, [] { RunOldestQueued(); }, Qt::QueuedConnection))
        return true;
    g_queued.pop_back();
    return false;
}

} // namespace detail

} // namespace rvk::framework
