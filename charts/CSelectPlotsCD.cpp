/*
 * Supplies the CD channel labels and box ids to the shared selection dialog.
 */
#include "CSelectPlotsCD.h"

namespace {

// The position in the table is the channel number; the ids are not in sequence.
constexpr std::array<CSelectPlots::Box, CSelectPlots::kChannels> kBoxes = {{
    {101, "BLER"},
    {102, "E11"},
    {103, "E21"},
    {104, "E31"},
    {105, "E12"},
    {106, "E22"},
    {107, "E32"},
    {113, "REF"},
    {116, "I11"},
    {118, "I3"},
    {109, "Beta"},
    {110, "FE"},
    {108, "TE"},
    {111, "Jitter"},
}};

} // namespace

CSelectPlotsCD::CSelectPlotsCD(QWidget* parent)
    : CSelectPlots(IDD, "CSelectPlotsCD", kBoxes, parent) {}
