#include "CSCSIView.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

namespace fw = rvk::framework;

CSCSIView::CSCSIView(QWidget* parent) : fw::CDialog(IDD, parent) {
    setObjectName("CSCSIView");
    setWindowTitle("CD Drives");
    auto* layout = new QGridLayout(this);
    const char* headings[] = {"Host ID", "Target ID", "Device Name", "Version"};
    for (int i = 0; i < 4; ++i) {
        auto* heading = new QLabel(headings[i], this);
        heading->setAlignment(Qt::AlignCenter);
        layout->addWidget(heading, 0, i);
    }
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(IDC_DRIVES));
    m_list->setSortingEnabled(true);
    m_list->setFont(QFont("Courier", 8));
    m_list->setMinimumSize(488, 216);
    layout->addWidget(m_list, 1, 0, 1, 4);
}

bool CSCSIView::OnInitDialog() {
    fw::CDialog::OnInitDialog();
    if (Devices)
        for (const std::string& line : rvk::tools::DriveListLines(DeviceList, *Devices))
            m_list->addItem(QString::fromStdString(line));
    return true;
}
