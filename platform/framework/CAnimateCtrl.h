#pragma once
// An animation control: plays the frames of an animation resource in place, in a loop or a
// given number of times. The program's resources are reached through the source the
// application installs; a resource that is not there cannot be opened.
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <functional>
#include <vector>

namespace rvk::framework {

// The frames of animation resource id; none when there is no such resource.
using AnimationSource = std::function<std::vector<QImage>(unsigned id)>;
// Installs the source (an empty one: no animations) and returns the previous one.
AnimationSource SetAnimationSource(AnimationSource source);

class CAnimateCtrl : public QLabel {
public:
    static constexpr unsigned kLastFrame = 0xFFFF;
    static constexpr int kFrameMs = 100;

    explicit CAnimateCtrl(QWidget* parent = nullptr);
    ~CAnimateCtrl() override;

    // Loads the resource's frames and shows the first; false when it has none.
    bool Open(unsigned resourceId);
    // Plays frames from..to (kLastFrame: the last) repeat times, -1 without end. False when
    // nothing is open.
    bool Play(unsigned from, unsigned to, int repeat);
    // Stops on the frame shown.
    bool Stop();
    void Close();

    bool IsOpen() const { return !m_frames.empty(); }
    bool IsPlaying() const { return m_timer.isActive(); }
    int FrameCount() const { return int(m_frames.size()); }
    int CurrentFrame() const { return int(m_frame); }

private:
    void ShowFrame(unsigned frame);
    void Advance();

    std::vector<QImage> m_frames;
    QTimer m_timer;
    unsigned m_frame = 0, m_from = 0, m_to = 0;
    int m_repeat = 0;
};

} // namespace rvk::framework
