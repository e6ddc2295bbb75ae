#pragma once
// The channels of a CD chart (dialog 148).
#include "CSelectPlots.h"

class CSelectPlotsCD : public CSelectPlots {
public:
    enum { IDD = 148 };
    explicit CSelectPlotsCD(QWidget* parent = nullptr);
};
