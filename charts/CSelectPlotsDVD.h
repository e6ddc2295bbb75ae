#pragma once
// The channels of a DVD chart (dialog 189).
#include "CSelectPlots.h"

class CSelectPlotsDVD : public CSelectPlots {
public:
    enum { IDD = 189 };
    explicit CSelectPlotsDVD(QWidget* parent = nullptr);
};
