#pragma once

#include "platform/web/WebRequest.h"
#include "platform/web/WebResponse.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace skid {

using WebRequestId = uint64_t;
using WebCompletion = std::function<void(const WebResponse&)>;

// Sends HTTP calls for the code above the engine. Everything happens on the thread that owns the
// transport: `Send` starts a call and returns at once, and `Poll`, ticked once per frame, moves the
// calls on and runs their completions, in the order the calls completed. A completion is never run
// from inside `Send`, even for a call refused at once, so a caller may send from its completion.
// A completion may send and cancel; it must not destroy the transport.
class IWebTransport {
public:
    static constexpr WebRequestId NO_REQUEST = 0;

    virtual ~IWebTransport() = default;

    // Starts the call; `done` runs exactly once from a later `Poll`, unless cancelled first.
    virtual WebRequestId Send(WebRequest request, WebCompletion done) = 0;
    // Drops a call that has not delivered yet: its completion is never run. Unknown ids are ignored.
    virtual void Cancel(WebRequestId id) = 0;
    // Moves every call on without blocking and runs the completions that are due.
    virtual void Poll() = 0;
    // Calls sent whose completion has not run yet (cancelled ones excluded).
    virtual size_t Pending() const = 0;
};

}  // namespace skid
