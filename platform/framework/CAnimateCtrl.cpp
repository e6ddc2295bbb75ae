/*
 * Shows an animation as a label whose pixmap a timer changes. Open fetches the frames from the
 * installed source, Play sets the range and starts the timer, and each timeout calls Advance,
 * which steps, wraps or stops. ShowFrame does not check its index, so its callers keep it within
 * m_frames.
 */
#include "framework/CAnimateCtrl.h"

#include <QPixmap>

#include <algorithm>
#include <mutex>

namespace rvk::framework {

namespace {
std::mutex g_sourceLock;
AnimationSource g_source;
} // namespace

AnimationSource SetAnimationSource(AnimationSource source) {
    std::lock_guard<std::mutex> guard(g_sourceLock);
    std::swap(g_source, source);
    return source;
}

CAnimateCtrl::CAnimateCtrl(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    m_timer.setInterval(kFrameMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Advance(); });
}

CAnimateCtrl::~CAnimateCtrl() = default;

bool CAnimateCtrl::Open(unsigned resourceId) {
    Close();
    AnimationSource source;
    {
        std::lock_guard<std::mutex> guard(g_sourceLock);
        source = g_source;
    }
    // The source is called on a copy, outside the lock, so it may itself call SetAnimationSource
    // without a deadlock.
    if (source) m_frames = source(resourceId);
    m_frames.erase(std::remove_if(m_frames.begin(), m_frames.end(),
                                  [](const QImage& image) { return image.isNull(); }),
                   m_frames.end());
    if (m_frames.empty()) return false;
    ShowFrame(0);
    return true;
}

bool CAnimateCtrl::Play(unsigned from, unsigned to, int repeat) {
    if (m_frames.empty()) return false;
    const unsigned last = unsigned(m_frames.size() - 1);
    m_from = std::min(from, last);
    // With 5 frames, a kLastFrame end becomes 4, and a range of 3 to 1 becomes the single frame 3.
    m_to = std::max(m_from, std::min(to, last));
    m_repeat = repeat;
    ShowFrame(m_from);
    if (m_repeat != 0) m_timer.start();
    return true;
}

bool CAnimateCtrl::Stop() {
    m_timer.stop();
    return !m_frames.empty();
}

void CAnimateCtrl::Close() {
    m_timer.stop();
    m_frames.clear();
    m_frame = 0;
    clear();
}

void CAnimateCtrl::ShowFrame(unsigned frame) {
    m_frame = frame;
    setPixmap(QPixmap::fromImage(m_frames[frame]));
}

// With frames 0 to 2 and m_repeat 2 the order is 0 1 2 0 1 2, then the timer stops; -1 is never
// counted down.
void CAnimateCtrl::Advance() {
    if (m_frame < m_to) {
        ShowFrame(m_frame + 1);
        return;
    }
    // One pass ends on the last frame; a counted play stops there.
    if (m_repeat > 0 && --m_repeat == 0) {
        m_timer.stop();
        return;
    }
    ShowFrame(m_from);
}

} // namespace rvk::framework
