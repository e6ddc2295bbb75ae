#pragma once
// The worker threads of the running test, listed so that closing the program can stop them
// and wait for them before anything they use is freed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace rvk::framework {
class WorkerThread;
}

// Lists a worker the test started; ended workers are forgotten on the next call.
void RegisterTestWorker(std::shared_ptr<rvk::framework::WorkerThread> worker);
// Starts a worker running body and lists it; null when it cannot be started.
std::shared_ptr<rvk::framework::WorkerThread> StartTestWorker(std::function<uint32_t()> body);
// Sets the workers' abort word, asks each listed worker to stop and waits up to ms (program
// time) for all of them. True when none is still running.
bool StopTestWorkers(uint32_t ms);
std::size_t RunningTestWorkers();
