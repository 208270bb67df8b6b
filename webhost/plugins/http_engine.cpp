/*
 * Runs all transfers on one thread around a libcurl multi handle. Other threads reach it through a
 * queue of jobs; each round runs the queued jobs, lets curl work, answers reads that got bytes,
 * settles ended transfers and resumes paused ones. A request waits for its send, follows
 * redirects, and once its head is delivered lives on under a new id as a body until it is read to
 * its end, fails or is cancelled. Calls that cannot be answered yet are parked in the transfer,
 * and the functions that change its state try to answer them.
 */
#include "webhost/plugins/http_engine.hpp"

namespace qb::webhost {
namespace {

constexpr std::string_view k_invalid_rid = "the HTTP resource id is not valid";

// Resetting the pointer marks the call as answered, so that no later step answers it again; an
// empty pointer is simply skipped.
void reject_and_clear(std::shared_ptr<Call>& call, std::string_view message) {
    if (call) {
        call->reject_text(message);
        call.reset();
    }
}

}  // namespace

HttpEngine::HttpEngine(HttpSettings settings)
    : m_settings(std::move(settings)),
      m_budget(m_settings.read_ahead_limit, m_settings.on_read_ahead),
      // Two full pieces: one that the page takes while curl fills the next.
      m_pool(std::make_shared<PiecePool>(2 * (m_settings.read_chunk + 1))),
      m_resources(m_settings.max_resources) {}

// The thread has to be gone before any member is, as its jobs and curl's callbacks use them. The
// table then goes before the budget and the curl handles, being declared after them.
HttpEngine::~HttpEngine() {
    stop();
}

Result<void> HttpEngine::start() {
    if (!curl::global_init()) {
        return fail("libcurl could not start");
    }
    m_multi.reset(curl_multi_init());
    m_share.reset(curl_share_init());
    if (!m_multi || !m_share) {
        return fail("libcurl could not start");
    }
    // One engine thread uses these, so the share needs no locks.
    curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Filled in before the thread starts, which then reads it without a lock. It points at members
    // of this engine, which is neither copied nor moved.
    m_setup =
        TransferSetup{&m_settings, m_share.get(), &HttpEngine::on_header, &HttpEngine::on_body};
    m_thread = std::thread([this] { run(); });
    return {};
}

void HttpEngine::stop() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Ends a poll in progress, so that the join does not have to wait out its timeout.
    curl_multi_wakeup(m_multi.get());
    m_thread.join();
}

std::optional<std::uint64_t> HttpEngine::admit(HttpRequest request, CallScopes scopes) {
    // The slot is taken on the caller's thread, so a full table is reported at once although the
    // transfer is added only later.
    if (!m_resources.reserve()) {
        return std::nullopt;
    }
    const std::uint64_t rid = m_resources.issue_id();
    // std::function needs a job that can be copied, which a captured unique_ptr would prevent; the
    // shared_ptr around it makes the job copyable and still lets it move the transfer out.
    auto transfer = std::make_shared<std::unique_ptr<Transfer>>(std::make_unique<Transfer>(
        rid, std::move(request), std::move(scopes), m_settings, m_budget, *m_pool));
    // Jobs run in the order posted, so a send that follows the answered id finds the transfer
    // already in the table.
    post([this, rid, transfer] {
        (*transfer)->engine = this;
        m_resources.add(rid, std::move(*transfer));
    });
    return rid;
}

void HttpEngine::submit(Command command, std::uint64_t rid, std::shared_ptr<Call> call) {
    post([this, command, rid, call = std::move(call)]() mutable {
        switch (command) {
            case Command::Send:
                return send(rid, std::move(call));
            case Command::ReadBody:
                return read_body(rid, std::move(call));
            case Command::Cancel:
                return cancel(rid, call);
            case Command::CancelBody:
                return cancel_body(rid, call);
        }
    });
}

void HttpEngine::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // A wakeup that comes while the thread is not polling makes its next poll return at once, so a
    // job queued in between is not left for the timeout.
    curl_multi_wakeup(m_multi.get());
}

void HttpEngine::run() {
    for (;;) {
        std::vector<std::function<void()>> jobs;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                break;
            }
            // The jobs are swapped out and run without the lock, so that post never waits for one
            // of them to finish.
            jobs.swap(m_jobs);
        }
        for (auto& job : jobs) {
            job();
        }
        int running = 0;
        curl_multi_perform(m_multi.get(), &running);
        // Reads are answered here and not in the body callback, because answering may destroy a
        // transfer, and a handle must not be removed from the multi handle inside its own
        // callback.
        pump_fresh();
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Copied out now, as done removes the handle and the message does not outlive that.
            const CURLcode result = message->data.result;
            if (transfer != nullptr) {
                done(*transfer, result);
            }
        }
        // Reads and ended bodies of this round may have freed some of the budget.
        resume_paused();
        curl_multi_poll(m_multi.get(), nullptr, 0, 1000, nullptr);
    }
    m_resources.clear([this](Transfer& transfer) {
        reject_and_clear(transfer.waiting_send, "the HTTP bridge has stopped");
        reject_and_clear(transfer.waiting_read, "the HTTP bridge has stopped");
        detach(transfer);
    });
    std::lock_guard lock(m_mutex);
    m_jobs.clear();
}

size_t HttpEngine::on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t total = size * count;
    if (transfer.head_done || !transfer.head.feed(std::string_view(data, total))) {
        return total;
    }
    if (!transfer.engine->end_of_head(transfer)) {
        // A count other than the one passed in makes curl abort the transfer with a write error;
        // done sees redirect_to first and follows it instead of reporting that error.
        return 0;
    }
    transfer.engine->deliver_head(transfer);
    return total;
}

// False stops the transfer: a redirect that will be followed needs no body.
bool HttpEngine::end_of_head(Transfer& transfer) {
    const AnswerHead& head = transfer.head.head();
    if (is_redirect(head.status) && transfer.redirects_left > 0) {
        // A redirect with no Location, or one that comes when no redirects are left, falls through
        // and is delivered to the page as an ordinary answer.
        if (const auto location = head.header("location")) {
            transfer.redirect_to = std::string(*location);
            return false;
        }
    }
    transfer.head_done = true;
    transfer.no_body = status_has_no_body(head.status) || transfer.request.method == "HEAD";
    transfer.body.expect(body_length(head));
    return true;
}

size_t HttpEngine::on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t total = size * count;
    // Reporting the bytes as taken drops them and lets the transfer go on; a smaller count would
    // make it fail.
    if (!transfer.head_done || transfer.no_body) {
        return total;
    }
    if (!transfer.engine->may_buffer(transfer)) {
        // curl hands these bytes over again once the transfer is resumed.
        transfer.paused = true;
        // Noted only when the budget is the cause. A body that is full by its own bound is resumed
        // by its next read, so it needs no sweep.
        transfer.engine->m_budget_paused =
            transfer.engine->m_budget_paused || !transfer.body.full();
        return CURL_WRITEFUNC_PAUSE;
    }
    transfer.body.append(data, total);
    // Answered once curl has handed over all that it has now, so that a read takes it all.
    auto& fresh = transfer.engine->m_fresh;
    // Looking at the last entry alone is enough to keep the list short; a repeated id only leads
    // to another pump, which does nothing without a waiting read.
    if (fresh.empty() || fresh.back() != transfer.rid) {
        fresh.push_back(transfer.rid);
    }
    return total;
}

void HttpEngine::done(Transfer& transfer, CURLcode result) {
    detach(transfer);
    if (transfer.redirect_to) {
        follow_redirect(transfer);
        return;
    }
    transfer.easy.reset();
    transfer.header_list.reset();
    if (!transfer.head_done) {
        fail_request(transfer, result != CURLE_OK ? describe_failure(transfer, result)
                                                  : "the answer ended before its head");
        return;
    }
    // The head did arrive, so a later error belongs to the body: the page still gets the head and
    // the buffered bytes, and only then the failure.
    transfer.finished = true;
    if (result != CURLE_OK) {
        transfer.failure = describe_failure(transfer, result);
    }
    deliver_head(transfer);
    pump(transfer);
}

void HttpEngine::start_transfer(Transfer& transfer) {
    auto prepared = prepare_handle(transfer, m_setup);
    // in_multi is set only once the handle has been added, so that detach never removes one that
    // was not. On failure the transfer may already be destroyed when this returns.
    if (prepared && curl_multi_add_handle(m_multi.get(), transfer.easy.get()) != CURLM_OK) {
        prepared = fail("the request could not be started");
    }
    if (!prepared) {
        fail_request(transfer, prepared.error().message);
        return;
    }
    transfer.in_multi = true;
}

void HttpEngine::follow_redirect(Transfer& transfer) {
    // Copied because the reset destroys the string, and cleared so that the end of the next hop is
    // not taken for this redirect again.
    const std::string location = *transfer.redirect_to;
    transfer.redirect_to.reset();
    if (auto next = retarget(transfer, location); !next) {
        fail_request(transfer, next.error().message);
        return;
    }
    start_transfer(transfer);
}

// The request ends without an answer: a waiting send hears why and the request goes; without
// one, the failure waits for the send.
void HttpEngine::fail_request(Transfer& transfer, std::string why) {
    transfer.finished = true;
    transfer.failure = std::move(why);
    transfer.easy.reset();
    if (transfer.waiting_send) {
        reject_and_clear(transfer.waiting_send, *transfer.failure);
        destroy(transfer);
    }
}

// Answers a waiting fetch_send once the head is there, and turns the request into its body.
void HttpEngine::deliver_head(Transfer& transfer) {
    if (!transfer.head_done || transfer.head_delivered || !transfer.waiting_send) {
        return;
    }
    const AnswerHead& answer = transfer.head.head();
    const std::uint64_t body_rid = m_resources.issue_id();
    OrderedJson head;
    head["status"] = answer.status;
    head["statusText"] = answer.status_text;
    head["url"] = transfer.request.url.text;
    head["headers"] = page_headers(answer);
    head["rid"] = body_rid;
    m_resources.rename(transfer.rid, body_rid);
    // Kept in step with the table, since destroy and the list of fresh bodies go by this id.
    transfer.rid = body_rid;
    transfer.head_delivered = true;
    transfer.waiting_send->resolve(head);
    transfer.waiting_send.reset();
}

// Answers a waiting read when there is something to answer.
void HttpEngine::pump(Transfer& transfer) {
    if (!transfer.head_delivered || !transfer.waiting_read) {
        return;
    }
    // The order matters: buffered bytes go out before the end or a failure is told. A body of 5
    // bytes that arrives at once is read as 6 bytes ending in 0, then as the single byte 1, after
    // which its id is no longer valid.
    if (transfer.body.buffered() > 0 && !transfer.no_body) {
        // The callback holds its own reference to the pool, so a piece can still be handed back
        // after the engine is gone.
        transfer.waiting_read->resolve_bytes(
            transfer.body.take(),
            [pool = m_pool](SecureBytes piece) { pool->put(std::move(piece)); });
        transfer.waiting_read.reset();
        return;
    }
    if (transfer.no_body || (transfer.finished && !transfer.failure)) {
        transfer.waiting_read->resolve_bytes(SecureBytes{std::byte{1}});
        transfer.waiting_read.reset();
        destroy(transfer);
        return;
    }
    if (transfer.finished) {
        reject_and_clear(transfer.waiting_read, *transfer.failure);
        destroy(transfer);
    }
}

void HttpEngine::pump_fresh() {
    std::vector<std::uint64_t> fresh;
    fresh.swap(m_fresh);
    for (const std::uint64_t rid : fresh) {
        if (Transfer* transfer = m_resources.find(rid)) {
            pump(*transfer);
        }
    }
}

// Within its own bound and the shared budget; past the budget, a body whose read waits with
// nothing buffered still takes what curl hands over, so that it never waits on bodies that
// nobody reads.
bool HttpEngine::may_buffer(const Transfer& transfer) const {
    // Both bounds are held against what is already buffered, because a callback's bytes are taken
    // whole or not at all.
    if (transfer.body.full()) {
        return false;
    }
    return !m_budget.spent() || (transfer.waiting_read && transfer.body.buffered() == 0);
}

// Unpausing may run the body callback at once, so callers do it last. A transfer that its own
// bound no longer holds but the budget does is marked to be resumed when the budget frees.
void HttpEngine::resume(Transfer& transfer) {
    if (!transfer.paused || !transfer.in_multi) {
        return;
    }
    if (may_buffer(transfer)) {
        // Cleared before curl is called, because the body callback may run inside that call and
        // pause the transfer again; clearing it afterwards would lose that mark.
        transfer.paused = false;
        curl_easy_pause(transfer.easy.get(), CURLPAUSE_CONT);
    } else if (!transfer.body.full()) {
        m_budget_paused = true;
    }
}

// Resumes the transfers that wait for the budget while it lasts; those that it does not reach
// stay marked.
void HttpEngine::resume_paused() {
    if (!m_budget_paused) {
        return;
    }
    // Lowered before the sweep, since resume raises it again for each transfer that the budget
    // still holds back.
    m_budget_paused = false;
    m_resources.for_each([this](Transfer& transfer) { resume(transfer); });
}

void HttpEngine::detach(Transfer& transfer) {
    if (transfer.in_multi) {
        curl_multi_remove_handle(m_multi.get(), transfer.easy.get());
        transfer.in_multi = false;
    }
}

void HttpEngine::destroy(Transfer& transfer) {
    // Detached first, because an easy handle has to leave the multi handle before it is freed.
    // Callers must not touch the transfer after this.
    detach(transfer);
    m_resources.remove(transfer.rid);
}

void HttpEngine::send(std::uint64_t rid, std::shared_ptr<Call> call) {
    Transfer* transfer = m_resources.find(rid);
    if (transfer == nullptr || transfer->head_delivered) {
        call->reject_text(k_invalid_rid);
        return;
    }
    // One call can be parked at a time; a second one would replace the first, which would then
    // never hear an answer.
    if (transfer->waiting_send) {
        call->reject_text("the request is already being sent");
        return;
    }
    transfer->waiting_send = std::move(call);
    if (!transfer->started) {
        transfer->started = true;
        start_transfer(*transfer);
        return;
    }
    if (transfer->head_done) {
        deliver_head(*transfer);
        pump(*transfer);
    } else if (transfer->finished) {
        fail_request(*transfer, transfer->failure.value_or(std::string(k_invalid_rid)));
    }
}

void HttpEngine::read_body(std::uint64_t rid, std::shared_ptr<Call> call) {
    Transfer* transfer = m_resources.find(rid);
    if (transfer == nullptr || !transfer->head_delivered) {
        call->reject_text(k_invalid_rid);
        return;
    }
    if (transfer->waiting_read) {
        call->reject_text("a read of this body is already waiting");
        return;
    }
    // Parked before pump and resume, as both look at it: a waiting read with nothing buffered is
    // what lets a body past a spent budget.
    transfer->waiting_read = std::move(call);
    pump(*transfer);
    // pump may have destroyed the transfer, so it is looked up again before use. Resuming comes
    // last, when the piece just taken has made room.
    if (m_resources.find(rid) == transfer) {
        resume(*transfer);
    }
}

void HttpEngine::cancel(std::uint64_t rid, const std::shared_ptr<Call>& call) {
    Transfer* transfer = m_resources.find(rid);
    // Once the head is out, the id names a body and this command leaves it alone. The call
    // resolves in any case, so cancelling something that has already ended is no error.
    if (transfer != nullptr && !transfer->head_delivered) {
        reject_and_clear(transfer->waiting_send, "the request was cancelled");
        destroy(*transfer);
    }
    call->resolve(Json(nullptr));
}

void HttpEngine::cancel_body(std::uint64_t rid, const std::shared_ptr<Call>& call) {
    Transfer* transfer = m_resources.find(rid);
    // The mirror of cancel: a request whose head is not yet delivered is left running, and a read
    // still parked is rejected before its transfer goes.
    if (transfer != nullptr && transfer->head_delivered) {
        reject_and_clear(transfer->waiting_read, "the body was cancelled");
        destroy(*transfer);
    }
    call->resolve(Json(nullptr));
}

}  // namespace qb::webhost
