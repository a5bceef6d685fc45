/*
 * Fetches one http address with libcurl and returns either the complete answer or a text saying
 * why there is none. httpGet checks the address, then runs perform directly or on a worker thread
 * while the caller's event loop turns. perform sets up the request and lets a multi handle drive
 * it in short steps, so that a request to end the program is noticed between them. The body
 * gathers in a Transfer that the write callback fills, and reaches the result only when the whole
 * transfer succeeded.
 */
#include "platform/inet/HttpGet.h"

#include "platform/basic/EndRequest.h"

#include <QEventLoop>
#include <QMetaObject>
#include <curl/curl.h>
#include <memory>
#include <thread>

namespace inet {

namespace {

// Lives in perform for the length of one request; tooLong tells the size limit apart from other
// write errors.
struct Transfer {
    QByteArray body;
    qint64 maximumBodyBytes = 0;
    bool tooLong = false;
};

size_t collectBody(char *data, size_t size, size_t count, void *userData) {
    auto *transfer = static_cast<Transfer *>(userData);
    const size_t bytes = size * count;
    // The size is checked before the append, so the body never grows past the limit; a body of
    // exactly maximumBodyBytes still passes.
    if (transfer->body.size() + static_cast<qint64>(bytes) > transfer->maximumBodyBytes) {
        transfer->tooLong = true;
        return 0; // ends the transfer as a write error
    }
    transfer->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// The static makes the global set-up run once even when several threads make their first request
// together; it has to come before the first easy handle.
void initialiseCurlOnce() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

// How often a waiting request looks whether the program has been asked to end.
constexpr int EndLookMs = 100;

// The transfer goes on in short waits, so a termination request gives it up between two of
// them, as a cancel would, instead of holding the program's end for a whole time-out.
CURLcode performUnlessEndRequested(CURL *handle, bool &givenUp) {
    // The multi handle belongs to this function, the easy handle to the caller, so the easy handle
    // is taken out again before the multi handle is destroyed.
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                                curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    // running starts at 1 so that the first step is taken; a termination request already pending
    // ends the loop before anything is sent.
    for (int running = 1; running > 0;) {
        if (basic::endRequested()) {
            givenUp = true;
            break;
        }
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        // Returns early when the socket has something to do, so EndLookMs bounds only idle
        // waiting.
        if (running > 0) curl_multi_poll(multi.get(), nullptr, 0, EndLookMs, nullptr);
    }
    int queued = 0;
    // curl_multi_perform reports only whether the stepping worked; how the transfer itself ended
    // is known from its DONE message.
    while (const CURLMsg *message = curl_multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE) code = message->data.result;
    curl_multi_remove_handle(multi.get(), handle);
    return givenUp ? CURLE_ABORTED_BY_CALLBACK : code;
}

// Rounds up, since the low-speed time is in whole seconds and 0 would switch the check off: 1500
// gives 2, 30000 gives 30 and 0 gives 1.
long wholeSecondsAtLeastOne(int milliseconds) {
    return std::max(1L, (static_cast<long>(milliseconds) + 999) / 1000);
}

HttpGetResult perform(const QByteArray &url, const HttpGetOptions &options) {
    HttpGetResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.error = QStringLiteral("The HTTP library could not start a request.");
        return result;
    }
    Transfer transfer;
    transfer.maximumBodyBytes = options.maximumBodyBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    // A redirect is not followed; it comes back as an answer with its 3xx status.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which matters because a request may run
    // on a worker thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connectTimeoutMs));
    if (options.totalTimeoutMs > 0)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeoutMs));
    // Together with the next option this ends a transfer that stays below one byte per second for
    // the inactivity time.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     wholeSecondsAtLeastOne(options.inactivityTimeoutMs));
    if (!options.userAgent.isEmpty())
        curl_easy_setopt(handle, CURLOPT_USERAGENT, options.userAgent.constData());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);

    bool givenUp = false;
    const CURLcode code = performUnlessEndRequested(handle, givenUp);
    if (code != CURLE_OK) {
        // The specific reasons come first, because libcurl would describe both merely as an abort
        // or a write error; its own detailed text is preferred to the general one for the code.
        result.error = givenUp ? QStringLiteral("The request was given up: the program is ending.")
                       : transfer.tooLong  ? QStringLiteral("The answer is longer than allowed.")
                       : errorText[0] != 0 ? QString::fromUtf8(errorText)
                                           : QString::fromUtf8(curl_easy_strerror(code));
        return result;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Any status counts as answered, so a 404 arrives here with its body and the caller has to
    // look at statusCode.
    result.answered = true;
    result.statusCode = static_cast<int>(status);
    result.body = std::move(transfer.body);
    return result;
}

// The request runs on a worker while the caller's event loop turns; the loop ends once the
// answer is in.
HttpGetResult performWhileEventsRun(const QByteArray &url, const HttpGetOptions &options) {
    HttpGetResult result;
    QEventLoop loop;
    // The worker writes result and the caller reads it only after join, so no lock is needed. The
    // quit is queued to the loop's thread and therefore is not lost when the request finishes
    // before exec starts.
    std::thread worker([&] {
        result = perform(url, options);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // Needed even if the loop ends early, because the worker uses locals of this function by
    // reference.
    worker.join();
    return result;
}

} // namespace

HttpGetResult httpGet(const QString &url, const HttpGetOptions &options) {
    if (!url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)) {
        HttpGetResult refused;
        refused.error = QStringLiteral("Only http addresses are fetched: ") + url;
        return refused;
    }
    initialiseCurlOnce();
    const QByteArray address = url.toUtf8();
    if (options.whileWaiting == WhileWaiting::RunEvents)
        return performWhileEventsRun(address, options);
    return perform(address, options);
}

} // namespace inet
