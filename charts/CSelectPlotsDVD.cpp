/*
 * Supplies the DVD channel labels and box ids to the shared selection dialog.
 */
#include "CSelectPlotsDVD.h"

namespace {

// The position is the channel number, so reordering rows would relabel the stored choices.
constexpr std::array<CSelectPlots::Box, CSelectPlots::kChannels> kBoxes = {{
    {1110, "PI Bytes"},
    {1111, "PI8"},
    {1112, "PIF"},
    {1113, "PO Bytes"},
    {1114, "PO8"},
    {1115, "POF"},
    {1116, "UNCR"},
    {113, "REF"},
    {112, "I14"},
    {114, "I3"},
    {109, "Beta"},
    {110, "FE"},
    {108, "TE"},
    {111, "Jitter"},
}};

} // namespace

CSelectPlotsDVD::CSelectPlotsDVD(QWidget* parent)
    : CSelectPlots(IDD, "CSelectPlotsDVD", kBoxes, parent) {}
