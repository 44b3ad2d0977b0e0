/*
 * Keeps one process-wide list of live tasks, with a lock, a condition and a stopping flag. A task
 * enters the list when built and leaves it when destroyed, which wakes the thread that waits for
 * the list to drain. The flag stays set after the wait, until it is reopened.
 */
#include "base/stkBackgroundTasks.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::mutex lock;  // guards tasks and stopping
    std::condition_variable changed;
    std::vector<stkBackgroundTask*> tasks;  // borrowed: each task removes itself when it goes
    bool stopping = false;
};

Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

stkBackgroundTask::stkBackgroundTask(std::function<void()> stop)
    : m_stop(std::move(stop)), m_threadId(wxThread::GetCurrentId()) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.tasks.push_back(this);
    // Checked under the same lock as the registration: a task is either in the list when the stop
    // requests go out or sees the flag here, so none is missed.
    if (registry.stopping && m_stop) m_stop();
}

stkBackgroundTask::~stkBackgroundTask() {
    Registry& registry = GetRegistry();
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.tasks.erase(std::remove(registry.tasks.begin(), registry.tasks.end(), this), registry.tasks.end());
    }
    registry.changed.notify_all();
}

void stkBackgroundTasks::StopAllAndWait() {
    Registry& registry = GetRegistry();
    const wxThreadIdType self = wxThread::GetCurrentId();
    std::unique_lock<std::mutex> guard(registry.lock);
    registry.stopping = true;
    for (stkBackgroundTask* task : registry.tasks) {
        if (task->m_stop) task->m_stop();
    }
    // The wait releases the lock, which the destructors need to unregister. With no tasks it
    // returns at once; tasks registered meanwhile are waited for too.
    registry.changed.wait(guard, [&registry, self]() {
        return std::all_of(registry.tasks.begin(), registry.tasks.end(),
                           [self](const stkBackgroundTask* task) { return task->m_threadId == self; });
    });
}

void stkBackgroundTasks::Reopen() {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.stopping = false;
}

int stkBackgroundTasks::Count() {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return static_cast<int>(registry.tasks.size());
}
