#pragma once
// What the chart pages reach of the program around them for Print All: the printer's
// orientation, the test views' axes, and the run's end for the main frame and its waiters.
// The shell installs its own; without one the pages print with nothing around them.
namespace rvk::charts {

class PrintAllLink {
public:
    virtual ~PrintAllLink() = default;
    virtual void SetLandscape() = 0;
    virtual void RestoreOrientation() = 0;
    // The main and analog test views store their graphs' axes for the pages to show.
    virtual void SaveMainAxes() = 0;
    virtual void SaveAnalogAxes() = 0;
    // The main frame's PrintAllDone: cleared when the run begins, set when it is over.
    virtual void SetPrintAllDone(bool done) = 0;
    // The error page has printed: the main frame goes on with the analog page or ends the run.
    virtual void PostPrintAllDone() = 0;
};

// The installed link, else one that does nothing.
PrintAllLink& GetPrintAllLink();
// Installs the link (not owned; null: none) and returns the previous one.
PrintAllLink* SetPrintAllLink(PrintAllLink* link);

} // namespace rvk::charts
