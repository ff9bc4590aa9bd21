// Long pixel work without a frozen window: the work runs on a worker thread
// while the calling thread keeps repainting, with the wait cursor shown and
// the user's input held off, so a click made meanwhile does not run anything
// a second time.
#pragma once

#include <functional>

// Runs `work` on a worker thread and returns when it has finished; an
// exception it throws is thrown again here. Meanwhile paint, resize and timer
// events are handled, while mouse, key, wheel and close events for any window
// are dropped; only the release of a mouse button held when the work began
// is kept and delivered after it. A call made while one is running (or
// without an application object) runs the work directly.
void RunBusy(const std::function<void()>& work);

// Whether RunBusy is waiting for its worker now.
bool BusyWorkRunning();

// Makes the image commands run their pixel work through RunBusy
// (SetComputeRunner, imaging/image_commit.h).
void InstallBusyCompute();
