/*
 * Sends HTTP calls through a libcurl multi handle and hands each answer to its completion from
 * Poll. Send checks the URL, sets up an easy handle and adds it to the multi handle, or queues a
 * refusal; Poll lets curl move data, turns finished transfers into responses and then runs the
 * queued completions. A call moves from `inFlight` to `ready` to `delivering`, a refused one
 * starting at `ready`, and Cancel can take it out of each. These containers have no lock, so one
 * transport belongs to one thread.
 */
#include "platform/web/CurlWebTransport.h"

#include "platform/log/Log.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <exception>
#include <map>
#include <mutex>

namespace skid {
namespace {

// curl's global set-up must precede its other calls. The constructor and the static RefusalReason
// both come through here, since a URL may be checked before there is a transport.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlHandleDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

// curl allocates the text and it must go back through curl_free, so the caller gets a copy. A
// missing part and a failed read both give an empty string.
std::string UrlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
    std::string copy(text);
    curl_free(text);
    return copy;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsLoopbackHost(const std::string& host) {
    if (Lower(host) == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr v6{};
        const std::string bare = host.substr(1, host.size() - 2);
        return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    return false;
}

// Parses the URL with curl's own parser, which is also what the call is sent with, so the check
// and the connection can never read the URL differently.
UrlHandle ParseUrl(const std::string& text, std::string& refusal) {
    // With flags 0 curl does not guess a scheme, so "example.com/a" ends here. On success
    // `refusal` is left untouched; RefusalReason relies on that to return an empty string.
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        refusal = "not a valid URL";
        return nullptr;
    }
    const std::string scheme = Lower(UrlPart(url.get(), CURLUPART_SCHEME));
    const std::string host = UrlPart(url.get(), CURLUPART_HOST);
    if (scheme != "https" && scheme != "http") {
        refusal = "only https and loopback http are sent (scheme \"" + scheme + "\")";
        return nullptr;
    }
    if (host.empty()) {
        refusal = "the URL names no host";
        return nullptr;
    }
    if (scheme == "http" && !IsLoopbackHost(host)) {
        refusal = "plain http is sent to the loopback interface only (host \"" + host + "\")";
        return nullptr;
    }
    return url;
}

// The length of 3 keeps the NUL in the set; a view made from the literal alone would end before
// it. A header line reaches curl as a C string, which a NUL would cut short.
bool IsCleanHeaderText(const std::string& text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// A colon would move the split: name "A:B" with value "c" would go out as "A:B: c" and be read as
// field A.
bool IsCleanHeaderName(const std::string& name) {
    return !name.empty() && IsCleanHeaderText(name) && name.find(':') == std::string::npos &&
           name.find(' ') == std::string::npos;
}

std::string Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// A call is in just one of the three containers until its completion starts, so Pending can simply
// add their sizes.
struct CurlWebTransport::Impl {
    // curl keeps raw pointers to this object, its URL, its body and its error buffer, so it lives
    // behind a unique_ptr and must not move once configured.
    struct Transfer {
        WebRequestId id = NO_REQUEST;
        WebRequest request;
        WebCompletion done;
        UrlHandle url;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        WebResponse response;
        bool tooLarge = false;
        char errorBuffer[CURL_ERROR_SIZE] = {};

        // The easy handle goes first, as it still points at the header list and at members
        // destroyed after this body. It must already be out of the multi handle: Complete, Cancel
        // and the transport's destructor remove it, and a call that fails in Send was not added.
        ~Transfer() {
            if (easy != nullptr) curl_easy_cleanup(easy);
            curl_slist_free_all(headers);
        }
    };

    struct Finished {
        WebRequestId id = NO_REQUEST;
        WebCompletion done;
        WebResponse response;
    };

    Options options;
    CURLM* multi = nullptr;
    WebRequestId lastId = NO_REQUEST;
    std::map<WebRequestId, std::unique_ptr<Transfer>> inFlight;
    // Completed, in completion order, not yet handed to their callers.
    std::deque<Finished> ready;
    // The batch being delivered by the current Poll (a completion may cancel a later one).
    std::deque<Finished> delivering;
    bool isDelivering = false;

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        // Checked before the append, so the body never passes the cap: with 900 of 1000 bytes
        // held, 200 more would make 1100 and end the call, while exactly 1000 is accepted.
        if (transfer->response.body.size() + bytes > transfer->request.maxResponseBytes) {
            transfer->tooLarge = true;
            return 0;  // curl ends the transfer with a write error
        }
        transfer->response.body.append(data, bytes);
        return bytes;
    }

    // curl calls this once per header line, with no closing NUL. The split is at the first colon,
    // so later ones stay in the value, as in a Location URL; the blank line that ends the block is
    // skipped. Returning fewer bytes than given would abort the transfer.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            // A new status line: an interim 1xx answer's fields are not the final answer's.
            transfer->response.headers.clear();
        } else if (const size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
            transfer->response.headers.emplace_back(Trim(line.substr(0, colon)),
                                                    Trim(line.substr(colon + 1)));
        }
        return size * count;
    }

    WebRequestId NextId() { return ++lastId; }

    // Queues the refusal instead of calling `done`, so no completion runs inside Send, before the
    // caller has its id.
    void Refuse(WebRequestId id, WebCompletion done, std::string reason) {
        WebResponse response;
        response.error = std::move(reason);
        ready.push_back({id, std::move(done), std::move(response)});
    }

    // Empty when the handle is ready to go; otherwise why the call cannot be made.
    std::string Configure(Transfer& t) {
        CURL* easy = t.easy;
        const WebRequest& r = t.request;
        // Zero is replaced here because curl reads a transfer time-out of 0 as no limit.
        const long connectMs =
            r.connectTimeoutMs > 0 ? r.connectTimeoutMs : WebRequest::DEFAULT_CONNECT_TIMEOUT_MS;
        const long transferMs =
            r.transferTimeoutMs > 0 ? r.transferTimeoutMs : WebRequest::DEFAULT_TRANSFER_TIMEOUT_MS;

        curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(easy, CURLOPT_CURLU, t.url.get());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect target would not have passed through ParseUrl, so following one could go
        // round the loopback rule.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, transferMs);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        // Without this, a proxy's answer to CONNECT would pass through OnHeader too.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // Refused up front when the server announces a length over the cap; counted as it arrives
        // otherwise (and after decompression, so a small gzip body cannot expand past it).
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxResponseBytes));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        if (Lower(UrlPart(t.url.get(), CURLUPART_SCHEME)) == "http") {
            // A proxy from the environment would carry loopback-only plain text off the machine.
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
        }

        // GET drops a body it was given, POST and PUT send theirs even when empty, and DELETE
        // sends one only if it holds something.
        const bool sendsBody =
            r.method != WebMethod::GET && (r.method != WebMethod::DELETE || !r.body.empty());
        // PUT and DELETE change only the method word. Setting POSTFIELDS below makes the call a
        // POST underneath, which gets the body sent under that word.
        switch (r.method) {
            case WebMethod::GET:
                curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
                break;
            case WebMethod::POST:
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                break;
            case WebMethod::PUT:
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
                break;
            case WebMethod::DELETE:
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
                break;
        }
        if (sendsBody) {
            // curl does not copy the body, so it must stay unchanged in the transfer. The explicit
            // size lets it contain NUL bytes.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.request.body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t.request.body.size()));
        }

        bool hasContentType = false;
        for (const auto& [name, value] : r.headers) {
            if (!IsCleanHeaderName(name) || !IsCleanHeaderText(value))
                return "a header holds a line break or NUL";
            if (Lower(name) == "content-type") hasContentType = true;
            // curl takes "Name:" as an order to drop a header and "Name;" as one to send without a
            // value, so an empty value needs the semicolon.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            if (!AppendHeader(t, line)) return "out of memory for the headers";
        }
        // No "Expect: 100-continue" round trip for larger bodies, and no made-up form content type.
        if (!AppendHeader(t, "Expect:")) return "out of memory for the headers";
        if (sendsBody && !hasContentType && !AppendHeader(t, "Content-Type:"))
            return "out of memory for the headers";
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
        return {};
    }

    // On failure curl_slist_append returns null and leaves the old list standing, so `headers` is
    // replaced only on success; otherwise the list could no longer be freed.
    static bool AppendHeader(Transfer& t, const std::string& line) {
        curl_slist* grown = curl_slist_append(t.headers, line.c_str());
        if (grown == nullptr) return false;
        t.headers = grown;
        return true;
    }

    // The handle leaves the multi handle before its transfer can die. The local `t` then keeps the
    // easy handle alive to the end, so the status, error text and host can still be read.
    void Complete(CURL* easy, CURLcode result) {
        Transfer* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
        curl_multi_remove_handle(multi, easy);
        auto found = raw == nullptr ? inFlight.end() : inFlight.find(raw->id);
        if (found == inFlight.end()) return;
        std::unique_ptr<Transfer> t = std::move(found->second);
        inFlight.erase(found);

        WebResponse response = std::move(t->response);
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            response.status = status;
            response.error = WebResponse::NO_ERROR;
        } else {
            // Drops headers and any part of a body that came before the failure, so a failed call
            // cannot pass for a short answer.
            response = WebResponse{};
            // A stop by OnBody arrives as a general write error and only the flag tells it apart;
            // an announced length over the cap has its own code.
            if (t->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
                response.error =
                    "the answer is larger than " + std::to_string(t->request.maxResponseBytes) + " bytes";
            } else if (t->errorBuffer[0] != '\0') {
                response.error = t->errorBuffer;
            } else {
                response.error = curl_easy_strerror(result);
            }
            Log::Debug("web: {} call to {} failed: {}", WebMethodName(t->request.method),
                       UrlPart(t->url.get(), CURLUPART_HOST), response.error);
        }
        ready.push_back({t->id, std::move(t->done), std::move(response)});
    }

    void Deliver() {
        if (isDelivering) return;  // a completion that polls again: the outer loop goes on delivering
        isDelivering = true;
        // Only what is ready now is delivered. A call sent by a completion and refused at once
        // waits in `ready` for the next Poll, so resending cannot keep this loop going for ever.
        delivering.swap(ready);
        while (!delivering.empty()) {
            // Taken out before it runs, so a Cancel from inside the completion cannot destroy the
            // function being run.
            Finished finished = std::move(delivering.front());
            delivering.pop_front();
            if (!finished.done) continue;
            // An exception let through would skip the rest of the batch and leave isDelivering
            // set, which blocks later deliveries.
            try {
                finished.done(finished.response);
            } catch (const std::exception& e) {
                Log::Error("web: a completion threw: {}", e.what());
            } catch (...) {
                Log::Error("web: a completion threw");
            }
        }
        isDelivering = false;
    }
};

CurlWebTransport::CurlWebTransport() : CurlWebTransport(Options{}) {}

CurlWebTransport::CurlWebTransport(Options options) : m_impl(std::make_unique<Impl>()) {
    InitialiseCurlOnce();
    m_impl->options = std::move(options);
    m_impl->multi = curl_multi_init();
    if (m_impl->multi == nullptr)
        Log::Error("web: libcurl could not make a multi handle; every call will fail");
}

CurlWebTransport::~CurlWebTransport() {
    // curl wants easy handles removed, then freed, and the multi handle cleaned up last. With a
    // null multi handle the map is empty, as Send adds nothing then.
    for (auto& [id, transfer] : m_impl->inFlight) curl_multi_remove_handle(m_impl->multi, transfer->easy);
    m_impl->inFlight.clear();
    if (m_impl->multi != nullptr) curl_multi_cleanup(m_impl->multi);
}

WebRequestId CurlWebTransport::Send(WebRequest request, WebCompletion done) {
    Impl& impl = *m_impl;
    const WebRequestId id = impl.NextId();
    std::string refusal;
    UrlHandle url = ParseUrl(request.url, refusal);
    if (!url) {
        Log::Warn("web: {} call refused: {}", WebMethodName(request.method), refusal);
        impl.Refuse(id, std::move(done), std::move(refusal));
        return id;
    }
    auto transfer = std::make_unique<Impl::Transfer>();
    transfer->id = id;
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    transfer->url = std::move(url);
    transfer->easy = curl_easy_init();
    if (impl.multi == nullptr || transfer->easy == nullptr) {
        impl.Refuse(id, std::move(transfer->done), "libcurl could not start the call");
        return id;
    }
    if (std::string fault = impl.Configure(*transfer); !fault.empty()) {
        Log::Warn("web: {} call refused: {}", WebMethodName(transfer->request.method), fault);
        impl.Refuse(id, std::move(transfer->done), std::move(fault));
        return id;
    }
    if (curl_multi_add_handle(impl.multi, transfer->easy) != CURLM_OK) {
        impl.Refuse(id, std::move(transfer->done), "libcurl could not start the call");
        return id;
    }
    impl.inFlight.emplace(id, std::move(transfer));
    return id;
}

void CurlWebTransport::Cancel(WebRequestId id) {
    Impl& impl = *m_impl;
    if (auto found = impl.inFlight.find(id); found != impl.inFlight.end()) {
        curl_multi_remove_handle(impl.multi, found->second->easy);
        impl.inFlight.erase(found);
        return;
    }
    for (auto* queue : {&impl.ready, &impl.delivering}) {
        std::erase_if(*queue, [id](const Impl::Finished& finished) { return finished.id == id; });
    }
}

void CurlWebTransport::Poll() {
    Impl& impl = *m_impl;
    if (impl.multi != nullptr && !impl.inFlight.empty()) {
        int running = 0;
        curl_multi_perform(impl.multi, &running);
        int left = 0;
        // Several transfers may end in one pass, so messages are read until none is left. The
        // handle and result go to Complete as values, because removing the handle there
        // invalidates the message.
        while (CURLMsg* message = curl_multi_info_read(impl.multi, &left)) {
            if (message->msg == CURLMSG_DONE) impl.Complete(message->easy_handle, message->data.result);
        }
    }
    impl.Deliver();
}

size_t CurlWebTransport::Pending() const {
    return m_impl->inFlight.size() + m_impl->ready.size() + m_impl->delivering.size();
}

// Moves no data: it sleeps until a socket or the time-out calls for a Poll. A negative time is
// raised to 0, since curl rejects negative ones.
void CurlWebTransport::Wait(int timeoutMs) {
    if (m_impl->multi == nullptr || !m_impl->ready.empty() || m_impl->inFlight.empty()) return;
    curl_multi_poll(m_impl->multi, nullptr, 0, std::max(timeoutMs, 0), nullptr);
}

std::string CurlWebTransport::RefusalReason(const std::string& url) {
    InitialiseCurlOnce();
    std::string refusal;
    ParseUrl(url, refusal);
    return refusal;
}

}  // namespace skid
