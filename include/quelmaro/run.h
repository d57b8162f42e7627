// What every analysis of the library takes besides its input: the threads
// it runs on and the progress callback, with the thread contract of the
// whole interface.
//
// Threads. Every function of quelmaro/ca.h and quelmaro/mca.h may be called
// from any thread, and several calls may run at once (on different or the
// same inputs): the library holds no global state. A call runs on the
// calling thread and on threads - 1 helper threads it starts and joins
// before it returns, whether it returns or throws; nothing of a call runs
// after it. The inputs (views, option tables) are read, never written, and
// must stay valid and unchanged until the call returns; the library keeps
// no pointer into them afterwards. The results are the same bytes for any
// number of threads.
//
// Progress. The callback, when set, is called on the calling thread only,
// never from a helper and never twice at once, between the steps of the run
// and every few products of the iterations: a short text of what is being
// done ("preparing the table", "solving: 120 products"). It returns true to
// go on and false to stop: the run then ends soon after, with RunError
// (Reason::Stopped), every thread joined and nothing leaked. A binding's
// Ctrl-C is a callback that checks for the signal and returns false. It
// must not throw.
#pragma once

#include <functional>
#include <string_view>

namespace quelmaro {

using Progress = std::function<bool(std::string_view what)>;

// Threads 0: every core the process may run on (its CPU affinity, which
// taskset and containers narrow). A larger count than those cores is
// lowered to them: more threads would only wait for one another.
inline constexpr int kAllCores = 0;

}  // namespace quelmaro
