#pragma once
// The choice of the single chart's channels: a modal dialog of fourteen check boxes in
// channel order, bound to fourteen ints (1 checked). The CD and DVD dialogs differ only in
// their resource numbers, the boxes' ids and their labels.
#include <array>

#include "framework/CDialog.h"

class QCheckBox;

class CSelectPlots : public rvk::framework::CDialog {
public:
    static constexpr int kChannels = 14;
    struct Box {
        int id;
        const char* label;
    };

    // All fourteen marks 0.
    CSelectPlots(int templateId, const char* name, const std::array<Box, kChannels>& boxes,
                 QWidget* parent);
    ~CSelectPlots() override;

    std::array<int, kChannels> m_check{};

protected:
    void DoDataExchange(rvk::framework::CDataExchange& dx) override;

private:
    std::array<QCheckBox*, kChannels> m_boxes{};
};
