/*
 * Keeps the one installed link for Print All and hands out a do-nothing object when there is none,
 * so callers need no null test.
 */
#include "PrintAllLink.h"

namespace rvk::charts {

namespace {

class NoLink : public PrintAllLink {
public:
    void SetLandscape() override {}
    void RestoreOrientation() override {}
    void SaveMainAxes() override {}
    void SaveAnalogAxes() override {}
    void SetPrintAllDone(bool) override {}
    void PostPrintAllDone() override {}
};

NoLink g_none;
PrintAllLink* g_link = nullptr;

} // namespace

PrintAllLink& GetPrintAllLink() {
    return g_link ? *g_link : g_none;
}

// The caller can keep the returned link and install it again later.
PrintAllLink* SetPrintAllLink(PrintAllLink* link) {
    PrintAllLink* previous = g_link;
    g_link = link;
    return previous;
}

} // namespace rvk::charts
