#ifndef STK_BACKGROUND_TASKS_H
#define STK_BACKGROUND_TASKS_H

#include <functional>

#include <wx/thread.h>

// Threads of the desktop program other than the window thread and the workers (a run thread, the
// release check) use process-wide objects that the application deletes when it ends: the threads
// manager and the log. Each such thread holds a stkBackgroundTask for as long as it uses them,
// with a way to ask it to stop, so that the application can stop them all and wait for them
// before it deletes what they use.
class stkBackgroundTask {
  public:
    // Registers the calling thread. `stop` asks the thread to end soon; it is called with the
    // registry's lock held, from another thread, so it only raises flags (atomics) and takes no
    // lock. A task registered while the application is stopping is asked to stop at once.
    explicit stkBackgroundTask(std::function<void()> stop);
    // Unregisters; the application's wait ends when the last task has gone.
    ~stkBackgroundTask();

    stkBackgroundTask(const stkBackgroundTask&) = delete;
    stkBackgroundTask& operator=(const stkBackgroundTask&) = delete;

  private:
    std::function<void()> m_stop;
    wxThreadIdType m_threadId;

    friend struct stkBackgroundTasks;
};

struct stkBackgroundTasks {
    // Asks every registered task to stop and waits until all have unregistered, except a task of
    // the calling thread itself (clean-up run from an exception hook on that thread must not wait
    // for itself). Tasks registered afterwards are asked to stop at once. Any thread.
    static void StopAllAndWait();
    // Lets tasks run normally again after StopAllAndWait (tests run several start-ups in one
    // process).
    static void Reopen();
    // The number of tasks registered now.
    static int Count();
};

#endif
