/*
 * Builds the modal dialog that picks chart channels: a grid of check boxes, with OK and Cancel
 * below. The caller fills m_check before running the dialog, and DoDataExchange carries the marks
 * between that array and the boxes. Box, label and mark share one index, the channel number.
 */
#include "CSelectPlots.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CSelectPlots::CSelectPlots(int templateId, const char* name,
                           const std::array<Box, kChannels>& boxes, QWidget* parent)
    : CDialog(templateId, parent) {
    setObjectName(name);
    setWindowTitle("Select Error Plots");
    // The error channels in the left column, the analog ones in the right; tab order is
    // channel order.
    auto* grid = new QGridLayout;
    for (int c = 0; c < kChannels; ++c) {
        auto* box = new QCheckBox(boxes[size_t(c)].label, this);
        box->setObjectName(QString::number(boxes[size_t(c)].id));
        // Channels 0 to 6 fill column 0 and the rest column 1, so channel 9 lands in row 2 of
        // column 1.
        grid->addWidget(box, c < 7 ? c : c - 7, c < 7 ? 0 : 1);
        m_boxes[size_t(c)] = box;
    }
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Cancel");
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    m_boxes[0]->setFocus();
}

CSelectPlots::~CSelectPlots() = default;

void CSelectPlots::DoDataExchange(rvk::framework::CDataExchange& dx) {
    // The same loop serves both directions; the exchange object decides which way the marks go.
    for (int c = 0; c < kChannels; ++c)
        rvk::framework::DDX_Check(dx, m_boxes[size_t(c)], m_check[size_t(c)]);
}
