#pragma once

#include "core/json/JsonValue.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace QNServer {

// One server answer read from its text: the outer envelope, then the JSON text under "response".
struct DecodedAnswer {
    enum class Form {
        TRANSPORT_FAILURE,  // HTTP status 0: nothing arrived
        UNREADABLE,         // not the envelope: the error names the fault
        OUTER_MESSAGE,      // {"status": code, "message": text}: the server refused the call itself
        RESPONSE,           // the inner answer: code, message, resources and maybe the server's time
    };

    Form form = Form::UNREADABLE;
    long httpStatus = 0;
    // The inner status's code (-1 when it has none), or the outer one for OUTER_MESSAGE, or the HTTP
    // status otherwise.
    int32_t code = 0;
    // The inner or outer message, the transport's error text, or what was wrong with the answer.
    std::string message;
    QNCore::JsonValue resources = QNCore::JsonTable{};
    std::optional<int64_t> serverTime;  // milliseconds since 1970-01-01 UTC
    std::thread::id decodedOn;          // the worker that read it

    // The whole reading, safe on any thread: never throws, never touches the cache or the queue.
    static DecodedAnswer Decode(long httpStatus, const std::string& body, const std::string& transportError);
};

// A few worker threads that read server answers off the main thread, so a large document never
// costs a frame. Answers go in with a ticket and come out in any order; the queue puts them back in
// order. Submit and TakeFinished are for the owning (main) thread only.
class AnswerDecoder {
public:
    static constexpr size_t DEFAULT_THREADS = 2;

    explicit AnswerDecoder(size_t threads = DEFAULT_THREADS);
    // Waits for the answer being read, drops the rest.
    ~AnswerDecoder();
    AnswerDecoder(const AnswerDecoder&) = delete;
    AnswerDecoder& operator=(const AnswerDecoder&) = delete;

    void Submit(uint64_t ticket, long httpStatus, std::string body, std::string transportError);
    // Every answer read since the last call, with its ticket.
    std::vector<std::pair<uint64_t, DecodedAnswer>> TakeFinished();
    // Blocks until every answer submitted so far has been read, or the time-out (milliseconds)
    // passes; for tools and tests that have no frame to wait for. True when none is left.
    bool WaitIdle(int timeoutMs);

private:
    struct Job {
        uint64_t ticket;
        long httpStatus;
        std::string body;
        std::string transportError;
    };

    void Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    size_t m_busy = 0;  // answers being read right now
    std::deque<Job> m_jobs;
    std::vector<std::pair<uint64_t, DecodedAnswer>> m_finished;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace QNServer
