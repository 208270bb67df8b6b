// Share switched on in the test build: the page's share commands through the command bridge
// against a scripted system side that answers in JSON text and runs the commit step it is given.
#include <gtest/gtest.h>

#include <future>
#include <map>

#include "platform/sha256.hpp"
#include "tests/export/export_test_support.hpp"

namespace qb {
namespace {

using namespace std::chrono_literals;
using testing::ExportApp;
using testing::Gate;
using webhost::Json;

// Calls the native_share commands through ExportApp and checks both the JSON the page gets and the
// requests that reach the system side. The helpers push the system side's reply first and then
// make the call that uses it; a step expected to be refused locally pushes none, and the request
// count shows that nothing was sent. A share goes through begin, prepare, a status that reports it
// prepared, and present, and a retire appears as one more request once it has ended. app.advance()
// moves the time, and gates hold replies back so that a cancel or a deadline can come first.
const std::string k_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string k_gen = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string k_ticket = "9b2e4f1c-3a5d-4e6f-8a7b-1c2d3e4f5a6b";

// The system side spells the member operationID, while the page's requests and errors use
// operationId.
Json wire_key() {
    return Json{{"operationID", k_id}, {"generation", k_gen}};
}

// Length and digest come from the same small_csv() that prepare() sends, so a status report with
// this metadata matches the prepared content.
Json csv_metadata() {
    const std::string csv = testing::small_csv();
    return Json{
        {"kind", "csv"},
        {"name", "Quillbrook-roster.csv"},
        {"byteLength", csv.size()},
        {"sha256",
         platform::to_hex(platform::sha256(std::as_bytes(std::span(csv.data(), csv.size()))))}};
}

Json reply_head() {
    return Json{{"version", 1}, {"family", "share"}, {"key", wire_key()}};
}

// Echoes the deadline found in the request, since a reservation naming another deadline is
// refused. std::get throws if the request is not a reserve, so this answer fits a begin and
// nothing else.
std::string reservation_for(const core::ExportRequest& request) {
    const auto& reserve = std::get<core::ExportReserveRequest>(request);
    Json reply = reply_head();
    reply["document"] = {{"kind", "csv"}, {"title", "roster"}};
    reply["deadlineMonotonicNanoseconds"] = reserve.system_deadline;
    return reply.dump();
}

std::string preparation() {
    Json reply = reply_head();
    reply["phase"] = "preparing";
    reply["mayHaveShared"] = false;
    return reply.dump();
}

// Without a ticket the member is null, not left out. The metadata goes into every report, the
// final "unknown" one included.
std::string status_report(const std::string& phase, bool with_ticket, bool may_have_shared) {
    Json reply = reply_head();
    reply["document"] = {{"kind", "csv"}, {"title", "roster"}};
    reply["phase"] = phase;
    reply["ticket"] = with_ticket ? Json(k_ticket) : Json(nullptr);
    reply["metadata"] = csv_metadata();
    reply["mayHaveShared"] = may_have_shared;
    return reply.dump();
}

// Once this reply is accepted the share may have gone out, which is why a later cancel ends as
// "unknown" and not as "cancelled".
std::string presentation() {
    Json reply = reply_head();
    reply["accepted"] = true;
    reply["mayHaveShared"] = true;
    return reply.dump();
}

// Builds the whole error the page should get. keyed says whether the system side's key was
// recorded: without it operationId is null too, although the page sent one with its begin.
// messages.at throws for a code that is not listed, so a mistyped code can't pass unnoticed.
Json share_error(const std::string& code, bool keyed, bool may_have_shared) {
    const std::map<std::string, std::string> messages = {
        {"busy", "原文件或分享操作仍在处理中；没有新增分享"},
        {"expired", "本次分享已过期；不表示外部应用没有收到数据"},
        {"cancelled", "已停止本地分享；不撤回可能已交付的数据"},
        {"invalidResponse", "无法核验系统分享回执；可能已交付的数据不能撤回"},
        {"invalidRequest", "本次分享参数无效或会话已失效"}};
    return Json{{"code", code},
                {"family", "share"},
                {"generation", keyed ? Json(k_gen) : Json(nullptr)},
                {"mayHaveShared", may_have_shared},
                {"message", messages.at(code)},
                {"operationId", keyed ? Json(k_id) : Json(nullptr)},
                {"version", 1}};
}

class ShareOn : public ::testing::Test {
  protected:
    ShareOn() { app.channel().always_ready(); }

    // Takes the command's own fields by value and adds the four that every call after begin
    // carries.
    static Json request(Json extra = Json::object()) {
        extra["version"] = 1;
        extra["family"] = "share";
        extra["operationId"] = k_id;
        extra["generation"] = k_gen;
        return {{"request", extra}};
    }

    // Sends a fixed text, which must therefore state the right deadline itself, where begin()
    // computes its reply from the request.
    ExportApp::Reply begin_with(const std::string& reply) {
        app.channel().push_share(testing::share_reply(reply));
        return begin_call();
    }
    ExportApp::Reply begin() {
        app.channel().push_share(testing::share_answer(reservation_for));
        return begin_call();
    }
    // Pushes no reply, so the caller must have done so. The request has no generation: the page
    // learns it from the receipt.
    ExportApp::Reply begin_call() {
        return app.call("native_share_begin",
                        {{"request",
                          {{"version", 1},
                           {"family", "share"},
                           {"operationId", k_id},
                           {"document", {{"kind", "csv"}, {"title", "roster"}}}}}});
    }
    ExportApp::Reply prepare() {
        app.channel().push_share(testing::share_reply(preparation()));
        return app.call("native_share_prepare",
                        request({{"contentBase64", testing::base64_of(testing::small_csv())}}));
    }
    ExportApp::Reply status(const std::string& reply) {
        app.channel().push_share(testing::share_reply(reply));
        return app.call("native_share_status", request());
    }
    // No page command moves a share to prepared; the phase arrives with the system side's answer
    // to a status call.
    ExportApp::Reply prepared() { return status(status_report("prepared", true, false)); }
    ExportApp::Reply present() {
        app.channel().push_share(testing::share_reply(presentation()));
        return app.call("native_share_present", request({{"ticket", k_ticket}}));
    }
    // Scripts no reply. The cancel is answered even while the system side is still holding an
    // earlier request.
    ExportApp::Reply cancel() { return app.call("native_share_cancel", request()); }

    ExportApp app;
};

TEST_F(ShareOn, a_full_share_moves_through_every_phase_and_is_released_within_its_retire_time) {
    const auto begun = begin();
    ASSERT_TRUE(begun.ok()) << begun.body;
    const Json receipt = begun.json();
    // Compares text and not parsed JSON, so the order of the members ahead of "document" is
    // checked as well.
    EXPECT_EQ(begun.body.substr(0, begun.body.find(",\"document\"")),
              R"({"version":1,"family":"share","operationId":")" + k_id + R"(","generation":")"
                  + k_gen + "\"");
    EXPECT_EQ(receipt.at("document"), Json({{"kind", "csv"}, {"title", "roster"}}));
    // A lower bound leaves room for time used up before the receipt was made; the other tests show
    // the share over after 181 s.
    EXPECT_GT(receipt.at("remainingMs").get<std::uint64_t>(), 170'000U);

    const auto preparing = prepare();
    ASSERT_TRUE(preparing.ok()) << preparing.body;
    EXPECT_EQ(preparing.json().at("phase"), "preparing");
    // Request 0 is the reserve and request 1 the prepare. The content must reach the system side
    // as the same base64 text the page sent.
    EXPECT_EQ(
        *std::get<core::ExportPrepareRequest>(app.channel().share_requests()[1]).content_base64,
        testing::base64_of(testing::small_csv()));

    const auto ready = prepared();
    ASSERT_TRUE(ready.ok()) << ready.body;
    EXPECT_EQ(ready.json().at("phase"), "prepared");
    EXPECT_EQ(ready.json().at("ticket"), k_ticket);
    EXPECT_EQ(ready.json().at("metadata"), csv_metadata());

    const auto claimed = present();
    ASSERT_TRUE(claimed.ok()) << claimed.body;
    EXPECT_EQ(claimed.json().at("phase"), "claimed");
    EXPECT_EQ(claimed.json().at("mayHaveShared"), true);
    // The ticket is gone from the receipt once it has been presented; a second present with it is
    // refused.
    EXPECT_EQ(claimed.json().at("ticket"), nullptr);

    // The system side's last report makes the operation final and starts the retire, whose commit
    // step a compliant system side runs first: it succeeds within the retire's 5 s.
    auto commit = std::make_shared<std::promise<core::ShareCommitStep>>();
    // The lambda below shares ownership of the promise, so it stays alive for as long as the
    // channel keeps the lambda, even if an ASSERT leaves the test early.
    auto commit_given = commit->get_future();
    const auto retire_gate = std::make_shared<Gate>();
    const auto answer = testing::share_reply("{}", retire_gate, false);
    // Has to be in place before the status call below, since that call's final report sets the
    // retire off.
    app.channel().push_share_retire(
        [commit, answer](const core::ExportRequest& request, const core::ShareCommitStep& step) {
            // A promise takes one value, so this answer can serve a single retire.
            commit->set_value(step);
            return answer(request, step);
        });
    const auto done = status(status_report("unknown", false, true));
    ASSERT_TRUE(done.ok()) << done.body;
    EXPECT_EQ(done.json().at("phase"), "unknown");
    EXPECT_EQ(done.json().at("remainingMs"), 0);
    // A bounded wait in real time: get() alone would block for ever if no retire came.
    ASSERT_EQ(commit_given.wait_for(20s), std::future_status::ready);
    const core::ShareCommitStep retire_commit = commit_given.get();
    // The same step is called twice. Now it lies within the retire's 5 s and succeeds; after 6
    // more seconds it is refused as Expired.
    EXPECT_TRUE(retire_commit());
    app.advance(6s);
    const auto late = retire_commit();
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().code, core::ExportCode::Expired);
    // Opened only after both calls, so the retire is still unanswered while its commit step is
    // tried.
    retire_gate->open();
    const auto requests = app.channel().share_requests();
    // The reserve, the prepare, the status that brought "prepared", the present, the last status
    // and the retire make six, with the retire at index 5.
    ASSERT_EQ(requests.size(), 6U);
    EXPECT_EQ(std::get<core::ExportRetireRequest>(requests[5]).key,
              (core::ExportKeyTexts{k_id, k_gen}));
}

// Steps says how far a share gets before the cancel: 1 stops after begin and 4 goes on through
// present. All rows use one app and one operation id, so the test also shows that an ended share
// does not block the next begin with the same id.
TEST_F(ShareOn, a_cancel_in_each_phase_ends_the_operation_as_the_phase_requires) {
    struct Case {
        const char* name;
        int steps;
        const char* phase;
        bool may_have_shared;
    };
    const Case cases[] = {{"reserved", 1, "cancelled", false},
                          {"preparing", 2, "cancelled", false},
                          {"prepared", 3, "cancelled", false},
                          {"claimed", 4, "unknown", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(begin().ok());
        if (c.steps > 1) {
            ASSERT_TRUE(prepare().ok());
        }
        if (c.steps > 2) {
            ASSERT_TRUE(prepared().ok());
        }
        if (c.steps > 3) {
            ASSERT_TRUE(present().ok());
        }
        const auto cancelled = cancel();
        ASSERT_TRUE(cancelled.ok()) << cancelled.body;
        EXPECT_EQ(cancelled.json().at("phase"), c.phase);
        EXPECT_EQ(cancelled.json().at("mayHaveShared"), c.may_have_shared);
        EXPECT_EQ(cancelled.json().at("remainingMs"), 0);
        // No reply was pushed for this call: an ended share still answers a status with the phase
        // it ended in.
        EXPECT_EQ(app.call("native_share_status", request()).json().at("phase"), c.phase);
        // A present after the end is "expired" whether the share ended as cancelled or unknown,
        // and it keeps saying whether data may have gone out.
        EXPECT_EQ(app.call("native_share_present", request({{"ticket", k_ticket}})).json(),
                  share_error("expired", true, c.may_have_shared));
    }
}

// A step that the phase does not allow is refused without reaching the system side, and the
// share goes on.
TEST_F(ShareOn, a_step_out_of_turn_is_refused_and_the_share_goes_on) {
    // Differs from k_ticket in its first digit alone, so it is refused for not matching and not
    // for its form.
    const std::string other_ticket = "1b2e4f1c-3a5d-4e6f-8a7b-1c2d3e4f5a6b";
    ASSERT_TRUE(begin().ok());
    ASSERT_TRUE(prepare().ok());
    std::size_t sent = app.channel().share_requests().size();
    // The share is still preparing, so a second prepare is answered "busy"; a present that does
    // not fit gets "invalidRequest".
    EXPECT_EQ(app.call("native_share_prepare",
                       request({{"contentBase64", testing::base64_of(testing::small_csv())}}))
                  .json(),
              share_error("busy", true, false));
    EXPECT_EQ(app.channel().share_requests().size(), sent);

    ASSERT_TRUE(prepared().ok());
    sent = app.channel().share_requests().size();
    EXPECT_EQ(app.call("native_share_present", request({{"ticket", other_ticket}})).json(),
              share_error("invalidRequest", true, false));
    EXPECT_EQ(app.channel().share_requests().size(), sent);

    // The wrong ticket has not used up the right one.
    const auto claimed = present();
    ASSERT_TRUE(claimed.ok()) << claimed.body;
    sent = app.channel().share_requests().size();
    // Even the right ticket works once. The error now says that data may have been shared, because
    // the first present went through.
    EXPECT_EQ(app.call("native_share_present", request({{"ticket", k_ticket}})).json(),
              share_error("invalidRequest", true, true));
    EXPECT_EQ(app.channel().share_requests().size(), sent);
}

TEST_F(ShareOn, a_cancel_while_the_system_side_works_refuses_its_commit) {
    ASSERT_TRUE(begin().ok());
    // The system side waits before it commits; the cancel comes first, so the commit fails and
    // nothing of the content is taken.
    const auto gate = std::make_shared<Gate>();
    auto commit = std::make_shared<std::promise<core::ShareCommitStep>>();
    auto commit_given = commit->get_future();
    const auto answer = testing::share_reply(preparation(), gate, false);
    app.channel().push_share(
        [commit, answer](const core::ExportRequest& request, const core::ShareCommitStep& step) {
            commit->set_value(step);
            return answer(request, step);
        });
    // Runs asynchronously because the gate keeps back the reply this call waits for.
    auto preparing =
        app.call_async("native_share_prepare",
                       request({{"contentBase64", testing::base64_of(testing::small_csv())}}));
    // Once the step has arrived, the system side has the request but has not committed, so the
    // cancel falls between the two.
    ASSERT_EQ(commit_given.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(cancel().json().at("phase"), "cancelled");
    // The first call takes the step out of the future and the second runs it. The step reports
    // Expired, while the page's waiting prepare reports "cancelled" for the same cancel.
    const auto refused = commit_given.get()();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, core::ExportCode::Expired);
    // Answered while the gate is still closed: the cancel ends the wait, not the system side's
    // reply.
    EXPECT_EQ(preparing.get().json(), share_error("cancelled", true, false));
    gate->open();
}

TEST_F(ShareOn, the_deadline_ends_the_share_as_expired) {
    ASSERT_TRUE(begin().ok());
    ASSERT_TRUE(prepare().ok());
    app.advance(181s);
    // The reserve, the prepare and the retire make three. Waiting for the third shows that the
    // watcher has acted before the status is asked.
    ASSERT_TRUE(app.channel().wait_for_share_requests(3));  // the watcher's retire
    const auto expired = app.call("native_share_status", request());
    ASSERT_TRUE(expired.ok()) << expired.body;
    EXPECT_EQ(expired.json().at("phase"), "expired");
    EXPECT_EQ(expired.json().at("remainingMs"), 0);
    EXPECT_EQ(app.call("native_share_prepare",
                       request({{"contentBase64", testing::base64_of(testing::small_csv())}}))
                  .json(),
              share_error("expired", true, false));
}

// A reply that arrives after the deadline: the begin has failed, but the key it names is recorded
// and the retire releases the reservation with it.
TEST_F(ShareOn, a_late_reservation_is_released_by_a_retire_that_names_its_key) {
    const auto gate = std::make_shared<Gate>();
    app.channel().push_share(testing::share_answer(reservation_for, gate));
    auto begun = app.call_async("native_share_begin",
                                {{"request",
                                  {{"version", 1},
                                   {"family", "share"},
                                   {"operationId", k_id},
                                   {"document", {{"kind", "csv"}, {"title", "roster"}}}}}});
    // The time may move only after the reserve has reached the system side; otherwise the deadline
    // could pass before there is a reservation to be late.
    ASSERT_TRUE(app.channel().wait_for_share_requests(1));
    app.advance(181s);
    // The page gets "cancelled" without a key, since no reply had yet named a generation.
    EXPECT_EQ(begun.get().json(), share_error("cancelled", false, false));
    // Still the reserve alone: until its reply names the key, there is nothing a retire could
    // name.
    EXPECT_EQ(app.channel().share_requests().size(), 1U);
    gate->open();
    ASSERT_TRUE(app.channel().wait_for_share_requests(2));
    EXPECT_EQ(std::get<core::ExportRetireRequest>(app.channel().share_requests()[1]).key,
              (core::ExportKeyTexts{k_id, k_gen}));
}

// Every reply passes the bounded reader and check before any field is read: what fails them is
// no reply at all, and the begin fails without a key. A reply that passes them but not its record
// has its key recorded first, so that the retire can name it.
TEST_F(ShareOn, replies_outside_the_bounds_or_their_record_are_refused) {
    // The quotes belong to the value, as the deadline travels as JSON text. It suits every begin
    // in this test because the time is not advanced here.
    const std::string deadline = "\"1180000000000\"";
    const std::string head = R"({"version":1,"family":"share","key":{"operationID":")" + k_id
                             + R"(","generation":")" + k_gen + R"("},)";
    const std::string document = R"("document":{"kind":"csv","title":"roster"},)";
    // Left without its closing brace so that a case can add a member or trailing spaces; the last
    // line of the test closes it unchanged.
    const std::string good = head + document + R"("deadlineMonotonicNanoseconds":)" + deadline;
    // Nine arrays inside the reply's object make ten levels. The "unknown key" case also adds
    // "extra" but with a plain 0, and there the key is recorded, so it is the depth that costs
    // this case its key.
    const std::string deep = std::string(9, '[') + "1" + std::string(9, ']');
    struct Case {
        const char* name;
        std::string reply;
        // Decides two things in the loop: whether the error names the key, and whether a retire
        // follows.
        bool keyed;
    };
    // The oversize case is padded with spaces, which JSON allows, so its size is what refuses it.
    // Version 1.0 is refused before the key is recorded, whereas a wrong document or deadline is
    // found after that.
    const Case cases[] = {
        {"oversize", good + std::string(70'000, ' ') + "}", false},
        {"deep nesting", good + R"(,"extra":)" + deep + "}", false},
        {"a duplicate key", good + R"(,"version":1})", false},
        {"a text past 1,024 bytes",
         head + document + R"("deadlineMonotonicNanoseconds":")" + std::string(1025, '1') + "\"}",
         false},
        {"not JSON", "reservation", false},
        {"version 1.0",
         R"({"version":1.0,"family":"share","key":{"operationID":")" + k_id + R"(","generation":")"
             + k_gen + R"("},)" + document + R"("deadlineMonotonicNanoseconds":)" + deadline + "}",
         false},
        {"the deadline as a number",
         head + document + R"("deadlineMonotonicNanoseconds":1180000000000})", true},
        {"another document",
         head + R"("document":{"kind":"csv","title":"report"},)"
             + R"("deadlineMonotonicNanoseconds":)" + deadline + "}",
         true},
        {"another deadline", head + document + R"("deadlineMonotonicNanoseconds":"1"})", true},
        {"an unknown key", good + R"(,"extra":0})", true},
    };
    // Each begin sends one request; a recorded key adds its retire.
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(begin_with(c.reply).json(), share_error("invalidResponse", c.keyed, false));
        // Six cases without a key add one request each and four with a key add two, which makes 14
        // at the end.
        sent += c.keyed ? 2 : 1;
        // Waiting for the retire here keeps it from arriving during the next case and upsetting
        // its count.
        ASSERT_TRUE(app.channel().wait_for_share_requests(sent));
    }
    // The waits show that at least this many requests came; the equality also rules out a retire
    // after a begin without a key.
    EXPECT_EQ(app.channel().share_requests().size(), sent);
    // The good reply still begins.
    ASSERT_TRUE(begin_with(good + "}").ok());
}

}  // namespace
}  // namespace qb
