/*
 * Turns the raw text of server answers into DecodedAnswer values on worker threads. Submit queues
 * a job and wakes a worker, Work decodes it without holding the lock and stores the result, and
 * TakeFinished hands the results over in one batch. One mutex guards the job queue, the results,
 * the busy count and the stop flag. Decode is a plain function of its arguments, so workers can
 * run it side by side.
 */
#include "server/AnswerDecoder.h"

#include "core/json/JsonSerializer.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace QNServer {

using QNCore::JsonSerializer;
using QNCore::JsonValue;

namespace {

// The code repeats the HTTP status because a broken envelope has no code that could be relied on.
DecodedAnswer Unreadable(long httpStatus, std::string fault) {
    DecodedAnswer answer;
    answer.form = DecodedAnswer::Form::UNREADABLE;
    answer.httpStatus = httpStatus;
    answer.code = static_cast<int32_t>(httpStatus);
    answer.message = "unreadable server answer: " + std::move(fault);
    return answer;
}

// The range is checked on the 64-bit value, before AsInt is used: 2147483648 is whole but doesn't
// fit, so it is rejected instead of being cut down.
bool IsInt32(const JsonValue& value) {
    if (!value.IsInteger()) return false;
    const int64_t n = value.AsInt64Exact();
    return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
}

}  // namespace

DecodedAnswer DecodedAnswer::Decode(long httpStatus, const std::string& body,
                                    const std::string& transportError) {
    // This comes before any parsing, so a body is ignored when there is no HTTP status; code and
    // httpStatus keep their default of 0.
    if (httpStatus == 0) {
        DecodedAnswer failure;
        failure.form = Form::TRANSPORT_FAILURE;
        failure.message = transportError;
        return failure;
    }
    std::string error;
    std::optional<JsonValue> outer = JsonSerializer::JsonDecode(body, &error);
    if (!outer) return Unreadable(httpStatus, "not JSON (" + error + ")");
    if (!outer->IsTable()) return Unreadable(httpStatus, "not a JSON object");

    // An outer "message" settles the matter: even if "response" is present too, it is not read.
    if (const JsonValue* message = outer->Find("message")) {
        DecodedAnswer refused;
        refused.form = Form::OUTER_MESSAGE;
        refused.httpStatus = httpStatus;
        const JsonValue& status = (*outer)["status"];
        // A status that is no 32-bit whole number doesn't spoil the refusal; the HTTP status
        // stands in for it.
        refused.code = IsInt32(status) ? status.AsInt() : static_cast<int32_t>(httpStatus);
        refused.message =
            message->IsString() ? *message->GetString() : JsonSerializer::JsonEncode(*message).value_or("");
        return refused;
    }

    const JsonValue* responseText = outer->Find("response");
    if (!responseText || !responseText->IsString()) return Unreadable(httpStatus, "no \"response\" text");
    // "response" holds JSON as a string, so the text needs a second parse.
    std::optional<JsonValue> inner = JsonSerializer::JsonDecode(*responseText->GetString(), &error);
    if (!inner) return Unreadable(httpStatus, "\"response\" is not JSON (" + error + ")");
    if (!inner->IsTable()) return Unreadable(httpStatus, "\"response\" is not a JSON object");

    DecodedAnswer answer;
    answer.form = Form::RESPONSE;
    answer.httpStatus = httpStatus;
    answer.code = -1;  // a status without a code
    if (const JsonValue* status = inner->Find("status")) {
        if (!status->IsTable()) return Unreadable(httpStatus, "\"status\" is not an object");
        if (const JsonValue* code = status->Find("code")) {
            if (!IsInt32(*code)) return Unreadable(httpStatus, "\"status\".\"code\" is not a whole number");
            answer.code = code->AsInt();
        }
        if (const JsonValue* message = status->Find("message")) {
            if (!message->IsString()) return Unreadable(httpStatus, "\"status\".\"message\" is not text");
            answer.message = *message->GetString();
        }
    }
    if (JsonValue* resources = inner->Find("resources")) {
        if (!resources->IsTable()) return Unreadable(httpStatus, "\"resources\" is not an object");
        // Moving avoids copying a possibly large table; inner is local and its resources are not
        // read again.
        answer.resources = std::move(*resources);
    }
    if (const JsonValue* time = inner->Find("time")) {
        if (!time->IsInteger()) return Unreadable(httpStatus, "\"time\" is not a whole number");
        answer.serverTime = time->AsInt64Exact();
    }
    return answer;
}

AnswerDecoder::AnswerDecoder(size_t threads) {
    // With zero workers, submitted jobs would never be read.
    threads = std::max<size_t>(threads, 1);
    m_threads.reserve(threads);
    // Workers use the mutex and queue at once, so m_threads must stay the last member, constructed
    // after them.
    for (size_t i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
}

AnswerDecoder::~AnswerDecoder() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so a worker can't test the flag, miss the change and then sleep
        // through the notification.
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

void AnswerDecoder::Submit(uint64_t ticket, long httpStatus, std::string body, std::string transportError) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({ticket, httpStatus, std::move(body), std::move(transportError)});
    }
    m_wake.notify_one();
}

std::vector<std::pair<uint64_t, DecodedAnswer>> AnswerDecoder::TakeFinished() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_finished, {});
}

bool AnswerDecoder::WaitIdle(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // Both conditions are needed: a job being decoded has left the queue but isn't finished. A
    // negative time-out becomes 0, which just checks the present state.
    return m_idle.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                           [this] { return m_jobs.empty() && m_busy == 0; });
}

void AnswerDecoder::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Counted under the same lock as the pop, so WaitIdle can't see an empty queue and no
            // busy worker in between.
            ++m_busy;
        }
        DecodedAnswer answer = DecodedAnswer::Decode(job.httpStatus, job.body, job.transportError);
        answer.decodedOn = std::this_thread::get_id();
        {
            std::lock_guard lock(m_mutex);
            // The result is stored before the count drops, under one lock, so after WaitIdle
            // returns true TakeFinished has it.
            m_finished.emplace_back(job.ticket, std::move(answer));
            --m_busy;
        }
        m_idle.notify_all();
    }
}

}  // namespace QNServer
