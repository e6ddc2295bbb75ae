#pragma once
// A progress control: a smooth bar over a range, with a settable bar colour.
#include <QProgressBar>
#include <cstdint>

namespace rvk::framework {

class CProgressCtrl : public QProgressBar {
public:
    explicit CProgressCtrl(QWidget* parent = nullptr);

    // Creates the control as a child of parent with the given id; visible when asked.
    bool Create(bool visible, const QRect& rect, QWidget* parent, unsigned id);

    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Clamped to the range; returns the previous position.
    int SetPos(int position);
    int GetPos() const;
    // 0x00BBGGRR, as the colour values of the rest of the program.
    void SetBarColor(uint32_t color);
    uint32_t GetBarColor() const { return m_barColor; }

    unsigned GetDlgCtrlID() const { return m_id; }

private:
    unsigned m_id = 0;
    uint32_t m_barColor = 0;
};

} // namespace rvk::framework
