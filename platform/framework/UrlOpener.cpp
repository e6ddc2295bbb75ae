/*
 * Keeps two process-wide openers behind one mutex, and OpenUrl tries the installed one before the
 * toolkit's.
 */
#include "framework/UrlOpener.h"

#include <mutex>

namespace rvk::framework {

namespace {
std::mutex g_mutex;
UrlOpenerFunction g_opener, g_toolkitOpener;
} // namespace

UrlOpenerFunction SetUrlOpener(UrlOpenerFunction opener) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::swap(g_opener, opener);
    return opener;
}

void SetToolkitUrlOpener(UrlOpenerFunction opener) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_toolkitOpener = std::move(opener);
}

bool OpenUrl(const std::string& url) {
    UrlOpenerFunction opener;
    {
        // The lock covers just the copy; the call runs unlocked, so an opener may itself call
        // SetUrlOpener without deadlock.
        std::lock_guard<std::mutex> lock(g_mutex);
        opener = g_opener ? g_opener : g_toolkitOpener;
    }
    return opener && opener(url);
}

} // namespace rvk::framework
