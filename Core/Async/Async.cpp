#include "Core/Async/Async.h"

#include <algorithm>

namespace Vantrel::Core::Async {

QThreadPool& Pool() {
    static QThreadPool* const pool = [] {
        QThreadPool* global = QThreadPool::globalInstance();
        // Most work here waits on a server, a browser or the disk rather
        // than the processor: a few more threads than cores keep a long
        // wait from holding up the rest.
        global->setMaxThreadCount(std::max(global->maxThreadCount(), 32));
        return global;
    }();
    return *pool;
}

bool WaitForIdle(std::chrono::milliseconds timeout) { return Pool().waitForDone(static_cast<int>(timeout.count())); }

}  // namespace Vantrel::Core::Async
