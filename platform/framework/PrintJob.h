#pragma once
// The print jobs of views: one at a time, later requests queued behind it.
namespace rvk::framework {

class CView;

// Runs the view's print job or preview now, or after the job that runs.
void RunPrintJob(CView& view, bool preview);
// True while a job runs.
bool PrintJobRunning();
// The view is going away: its job, if one runs, ends without it.
void PrintJobViewDestroyed(CView* view);

} // namespace rvk::framework
