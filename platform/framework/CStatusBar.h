#pragma once
// A status bar of panes: each pane has an id, a width taken from a sizing text, a text and a
// style. Pane 0, when it is a separator, stretches and shows the framework's prompts. Panes
// marked owner-drawn are painted by DrawItem instead of their text.
#include <QRect>
#include <QStatusBar>
#include <string>
#include <vector>

class QPainter;

namespace rvk::framework {

inline constexpr unsigned ID_SEPARATOR = 0;
inline constexpr unsigned SBT_OWNERDRAW = 0x1000;
// A disabled pane draws its text greyed.
inline constexpr unsigned SBPS_DISABLED = 0x04000000;

// What DrawItem is given for one owner-drawn pane.
struct DrawItemData {
    QPainter* pDC = nullptr;
    int itemID = 0; // the pane index
    QRect rcItem;
};

class CStatusBar : public QStatusBar {
public:
    struct Indicator {
        unsigned id = ID_SEPARATOR;
        // The pane is made as wide as this text in the bar's font (empty for a separator).
        std::string sizingText;
    };

    CStatusBar();
    ~CStatusBar() override;

    // Makes the bar a child of parent (may be null for a bar on its own), then OnCreate.
    virtual bool Create(QWidget* parent);
    // Replaces the panes; their texts start empty.
    bool SetIndicators(const std::vector<Indicator>& indicators);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    unsigned GetItemID(int index) const;
    // The index of the pane with the id, or -1.
    int CommandToIndex(unsigned id) const;
    // The pane's rectangle in the bar's coordinates (empty for an unknown index).
    QRect GetItemRect(int index) const;

    bool SetPaneText(int index, const std::string& text);
    std::string GetPaneText(int index) const;
    void SetPaneStyle(int index, unsigned style);
    unsigned GetPaneStyle(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // After creation.
    virtual void OnCreate() {}
    // After every size change, once the panes have been laid out again.
    virtual void OnSize() {}
    // Paints an owner-drawn pane.
    virtual void DrawItem(const DrawItemData& data);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Pane {
        unsigned id = ID_SEPARATOR;
        int width = 0;
        unsigned style = 0;
        std::string text;
        QRect rect;
    };
    void Layout();

    std::vector<Pane> m_panes;
};

} // namespace rvk::framework
