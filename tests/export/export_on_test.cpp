// Export switched on in the test build: the page's commands through the command bridge against a
// scripted system side, with both clocks in the test's hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include "platform/sha256.hpp"
#include "tests/export/export_test_support.hpp"

namespace qb {
namespace {

using namespace std::chrono_literals;
using testing::ExportApp;
using testing::Gate;
using webhost::Json;

const std::string k_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string k_gen = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string k_ticket = "9b2e4f1c-3a5d-4e6f-8a7b-1c2d3e4f5a6b";

const core::ExportDocument k_pdf_document{core::ExportFormat::Pdf, 0};

core::ExportKeyTexts system_key() {
    return {k_id, k_gen};
}

std::string sha256_hex(std::string_view bytes) {
    return platform::to_hex(platform::sha256(std::as_bytes(std::span(bytes.data(), bytes.size()))));
}

// The size and digest are worked out from the same bytes that prepare sends, because a report
// whose digest differs is refused.
core::ExportMetadata pdf_metadata() {
    const std::string pdf = testing::small_pdf();
    return {core::ExportFormat::Pdf, "Quillbrook-document.pdf", pdf.size(), sha256_hex(pdf), 1};
}

// The system side's replies, as a compliant one gives them.
core::ExportCallOutcome reservation_for(const core::ExportRequest& request) {
    // std::get throws if the request is of another kind, so a reservation is made only for a
    // reserve. Document and deadline are echoed from the request so that the reply agrees with it.
    const auto& reserve = std::get<core::ExportReserveRequest>(request);
    return core::ExportReply{
        core::ExportReservation{2, system_key(), reserve.document, reserve.system_deadline}};
}
core::ExportCallOutcome preparation() {
    return core::ExportReply{core::ExportPreparation{2, system_key(), 1}};
}
core::ExportCallOutcome status_report(core::ExportPhase phase, std::optional<std::string> ticket,
                                      bool may_have_exported) {
    // Document and metadata are always those of the small PDF; the phase, ticket and flag vary, so
    // a caller can also build combinations that the rules forbid.
    return core::ExportReply{
        core::ExportStatusReport{2, system_key(), k_pdf_document, static_cast<std::uint8_t>(phase),
                                 std::move(ticket), pdf_metadata(), may_have_exported}};
}
core::ExportCallOutcome presentation() {
    return core::ExportReply{core::ExportPresentation{2, system_key(), true}};
}

Json error_of(const std::string& code, bool may_have_exported) {
    // The lookup by `at` throws on a code that is not listed, so a mistyped code cannot pass
    // unnoticed.
    const std::map<std::string, std::string> messages = {
        {"busy", "导出操作仍在处理中，请稍后核对状态"},
        {"expired", "本次导出已过期，请核对文件是否已经导出"},
        {"cancelled", "本地导出操作已取消；不撤回可能已导出的文件"},
        {"invalidResponse", "无法验证系统导出回执，请核对文件"},
        {"invalidRequest", "导出操作无效或已失效"},
        {"unavailable", "系统导出服务当前不可用"},
        {"unsupported", "当前设备的受保护文件导出尚未启用"}};
    return Json{
        {"code", code}, {"mayHaveExported", may_have_exported}, {"message", messages.at(code)}};
}

std::size_t count_retires(const std::vector<core::ExportRequest>& requests) {
    return static_cast<std::size_t>(std::count_if(
        requests.begin(), requests.end(),
        [](const auto& r) { return std::holds_alternative<core::ExportRetireRequest>(r); }));
}

class ExportOn : public ::testing::Test {
  protected:
    // A begin first asks the system side whether it is ready; with no answer scripted it would end
    // as unavailable.
    ExportOn() { app.channel().always_ready(); }

    // The argument is taken by value and filled in, so the three fixed fields replace any of the
    // same name in `extra`.
    static Json keyed(Json extra = Json::object()) {
        extra["version"] = 2;
        extra["operationId"] = k_id;
        extra["generation"] = k_gen;
        return extra;
    }

    ExportApp::Reply begin() {
        // The reply is scripted before the call, because the call waits for it. It is a function
        // of the request, as the deadline to echo is known only once the request exists.
        app.channel().push_export(testing::export_answer(reservation_for));
        return begin_call();
    }
    // A begin with no reply scripted, for one that must not reach the system side.
    ExportApp::Reply begin_call() {
        return app.call("native_export_begin",
                        {{"version", 2},
                         {"operationId", k_id},
                         {"document", {{"kind", "pdf"}, {"title", "document"}}}});
    }
    ExportApp::Reply prepare() {
        app.channel().push_export(testing::export_reply(preparation()));
        return app.call("native_export_prepare",
                        keyed({{"contentBase64", testing::base64_of(testing::small_pdf())}}));
    }
    // For a status that goes to the system side. Once an operation has ended, status is answered
    // without a request, and the tests call the command directly with no reply scripted.
    ExportApp::Reply status(core::ExportCallOutcome reply) {
        app.channel().push_export(testing::export_reply(std::move(reply)));
        return app.call("native_export_status", keyed());
    }
    ExportApp::Reply prepared() {
        return status(status_report(core::ExportPhase::Prepared, k_ticket, false));
    }
    ExportApp::Reply present() {
        app.channel().push_export(testing::export_reply(presentation()));
        return app.call("native_export_present", keyed({{"ticket", k_ticket}}));
    }
    // Begins as soon as the system exchange that a lost call held is released.
    bool begins_once_the_exchange_is_free() {
        // Real time bounds the polling, so an exchange that is never released fails the test
        // rather than hanging it.
        const auto until = std::chrono::steady_clock::now() + 20s;
        // One reply is enough for the whole loop: a begin refused as busy does not reach the
        // system side and so leaves it in place.
        app.channel().push_export(testing::export_answer(reservation_for));
        while (std::chrono::steady_clock::now() < until) {
            const auto begun = begin_call();
            if (begun.ok()) {
                return true;
            }
            // Busy is the one refusal worth waiting out; any other code is reported at once.
            if (begun.json().value("code", "") != "busy") {
                ADD_FAILURE() << begun.body;
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // No reply is scripted: cancel gives its receipt without waiting for the system side, and the
    // retire follows on its own.
    ExportApp::Reply cancel() { return app.call("native_export_cancel", keyed()); }

    ExportApp app;
};

TEST_F(ExportOn, a_full_export_moves_through_every_phase_and_its_retire_names_the_key_once) {
    const auto begun = begin();
    ASSERT_TRUE(begun.ok()) << begun.body;
    EXPECT_EQ(begun.json().at("generation"), k_gen);
    EXPECT_EQ(begun.json().at("document"), Json({{"kind", "pdf"}, {"title", "document"}}));
    // The lifetime is 180 s; the lower bound leaves 10 s for the time that the call itself may
    // take.
    EXPECT_GT(begun.json().at("remainingMs").get<std::uint64_t>(), 170'000U);
    EXPECT_LE(begun.json().at("remainingMs").get<std::uint64_t>(), 180'000U);
    const auto reserve = std::get<core::ExportReserveRequest>(app.channel().export_requests()[0]);
    EXPECT_EQ(reserve.operation_id, k_id);
    // The deadline goes out as decimal text. It can be compared exactly because the system clock
    // moves only when the test moves it.
    EXPECT_EQ(reserve.system_deadline, "1180000000000");

    const auto preparing = prepare();
    ASSERT_TRUE(preparing.ok()) << preparing.body;
    EXPECT_EQ(preparing.json().at("phase"), "preparing");
    const auto sent = std::get<core::ExportPrepareRequest>(app.channel().export_requests()[1]);
    EXPECT_EQ(*sent.content_base64, testing::base64_of(testing::small_pdf()));
    EXPECT_EQ(sent.key, system_key());

    const auto ready = prepared();
    ASSERT_TRUE(ready.ok()) << ready.body;
    EXPECT_EQ(ready.json().at("phase"), "prepared");
    EXPECT_EQ(ready.json().at("ticket"), k_ticket);
    EXPECT_EQ(ready.json().at("metadata"), Json({{"kind", "pdf"},
                                                 {"name", "Quillbrook-document.pdf"},
                                                 {"byteLength", testing::small_pdf().size()},
                                                 {"sha256", sha256_hex(testing::small_pdf())},
                                                 {"pageCount", 1}}));

    const auto presenting = present();
    ASSERT_TRUE(presenting.ok()) << presenting.body;
    EXPECT_EQ(presenting.json().at("phase"), "presenting");
    // The ticket is spent by the present and leaves the receipt, and the flag turns true at once:
    // from here on a file may be out even if no report ever confirms it.
    EXPECT_EQ(presenting.json().at("ticket"), nullptr);
    EXPECT_EQ(presenting.json().at("mayHaveExported"), true);
    // Index 3, as the status that brought the ticket was the request before, after the reserve and
    // the prepare.
    EXPECT_EQ(std::get<core::ExportPresentRequest>(app.channel().export_requests()[3]).ticket,
              k_ticket);
    // A ticket is good for one present.
    EXPECT_EQ(app.call("native_export_present", keyed({{"ticket", k_ticket}})).json(),
              error_of("invalidRequest", true));

    const auto exported =
        status(status_report(core::ExportPhase::SystemReportedExported, std::nullopt, true));
    ASSERT_TRUE(exported.ok()) << exported.body;
    // The text is compared whole to pin the key order. In this final phase no time remains,
    // although the deadline is still far off.
    EXPECT_EQ(exported.body,
              R"({"version":2,"operationId":")" + k_id + R"(","generation":")" + k_gen
                  + R"(","document":{"kind":"pdf","title":"document"},)"
                    R"("phase":"systemReportedExported","ticket":null,"metadata":{"kind":"pdf",)"
                    R"("name":"Quillbrook-document.pdf","byteLength":)"
                  + std::to_string(testing::small_pdf().size()) + R"(,"sha256":")"
                  + sha256_hex(testing::small_pdf())
                  + R"(","pageCount":1},"mayHaveExported":true,"remainingMs":0})");

    // Cancel keeps the final phase; the system retire goes out once, however often it is asked.
    EXPECT_EQ(cancel().json().at("phase"), "systemReportedExported");
    EXPECT_EQ(cancel().json().at("phase"), "systemReportedExported");
    // Six requests: reserve, prepare, status, present, status and the retire. The refused second
    // present is not among them. The wait is needed because cancel answers without waiting for the
    // retire.
    ASSERT_TRUE(app.channel().wait_for_export_requests(6));
    // A finished operation is replaced by the next begin.
    ASSERT_TRUE(begin().ok());
    const auto requests = app.channel().export_requests();
    EXPECT_EQ(count_retires(requests), 1U);
    const auto retire = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return std::holds_alternative<core::ExportRetireRequest>(r);
    });
    EXPECT_EQ(std::get<core::ExportRetireRequest>(*retire).key, system_key());
}

// Cancel in each phase: the receipt tells the phase the cancel left, and something that may have
// gone out (after present) makes it unknown rather than cancelled.
TEST_F(ExportOn, a_cancel_in_each_phase_ends_the_operation_as_the_phase_requires) {
    struct Case {
        const char* name;
        // Cumulative: 3 stands for begin, prepare and a prepared report, with no present.
        int steps;  // begin, prepare, prepared, present
        const char* phase;
        bool may_have_exported;
    };
    const Case cases[] = {{"reserved", 1, "cancelled", false},
                          {"preparing", 2, "cancelled", false},
                          {"prepared", 3, "cancelled", false},
                          {"presenting", 4, "unknown", true}};
    // The four cases use the same app and ids, so each later begin also shows that a cancelled
    // operation can be replaced.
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
        // True only after present: with steps at 4 the content may have left, which cancel cannot
        // undo, hence the phase unknown.
        EXPECT_EQ(cancelled.json().at("mayHaveExported"), c.may_have_exported);
        EXPECT_EQ(cancelled.json().at("remainingMs"), 0);
        EXPECT_EQ(cancelled.json().at("ticket"), nullptr);
        // Status still answers for the retired operation, without asking the system side.
        const std::size_t before = app.channel().export_requests().size();
        EXPECT_EQ(app.call("native_export_status", keyed()).json().at("phase"), c.phase);
        EXPECT_EQ(app.channel().export_requests().size(), before);
        // The retired operation takes no more content.
        EXPECT_EQ(app.call("native_export_prepare",
                           keyed({{"contentBase64", testing::base64_of(testing::small_pdf())}}))
                      .json(),
                  error_of("expired", c.may_have_exported));
    }
}

// A step that the phase does not allow is refused without reaching the system side, and the
// operation goes on.
TEST_F(ExportOn, a_step_out_of_turn_is_refused_and_the_operation_goes_on) {
    ASSERT_TRUE(begin().ok());
    ASSERT_TRUE(prepare().ok());
    const std::size_t sent = app.channel().export_requests().size();
    EXPECT_EQ(app.call("native_export_prepare",
                       keyed({{"contentBase64", testing::base64_of(testing::small_pdf())}}))
                  .json(),
              error_of("invalidRequest", false));
    // The refusal is local: the preparing phase takes no second content, and the flag is false
    // since nothing was presented.
    EXPECT_EQ(app.channel().export_requests().size(), sent);
    const auto ready = prepared();
    ASSERT_TRUE(ready.ok()) << ready.body;
    EXPECT_EQ(ready.json().at("phase"), "prepared");
}

TEST_F(ExportOn, a_cancel_while_an_exchange_waits_ends_the_wait_as_cancelled) {
    ASSERT_TRUE(begin().ok());
    // The reply is held until the gate opens. Ownership is shared because both the test and the
    // scripted reply need the gate.
    const auto gate = std::make_shared<Gate>();
    app.channel().push_export(testing::export_reply(preparation(), gate));
    auto preparing =
        app.call_async("native_export_prepare",
                       keyed({{"contentBase64", testing::base64_of(testing::small_pdf())}}));
    // Without this wait the cancel could come before the prepare has reached the system side, and
    // the test would not cover a waiting exchange.
    ASSERT_TRUE(app.channel().wait_for_export_requests(2));
    // A second command that needs the system side meanwhile is busy.
    EXPECT_EQ(app.call("native_export_status", keyed()).json().at("code"), "busy");
    EXPECT_EQ(cancel().json().at("phase"), "cancelled");
    // This returns while the gate is still shut, so it is the cancel that ends the call and not
    // the reply.
    EXPECT_EQ(preparing.get().json(), error_of("cancelled", false));
    gate->open();
    // The untaken reply is dropped; the retire went out once, with the key.
    ASSERT_TRUE(app.channel().wait_for_export_requests(3));
    EXPECT_EQ(std::get<core::ExportRetireRequest>(app.channel().export_requests()[2]).key,
              system_key());
}

TEST_F(ExportOn, the_deadline_retires_the_operation_as_expired_on_either_clock) {
    ASSERT_TRUE(begin().ok());
    app.advance(181s);
    // The retire comes unasked: no command has been sent since the begin. With the reserve it
    // makes two requests.
    ASSERT_TRUE(app.channel().wait_for_export_requests(2));  // the watcher's retire
    const auto expired = app.call("native_export_status", keyed());
    ASSERT_TRUE(expired.ok()) << expired.body;
    EXPECT_EQ(expired.json().at("phase"), "expired");
    EXPECT_EQ(expired.json().at("remainingMs"), 0);
    EXPECT_EQ(app.call("native_export_prepare",
                       keyed({{"contentBase64", testing::base64_of(testing::small_pdf())}}))
                  .json(),
              error_of("expired", false));

    // The system side's clock alone passing its deadline ends the operation too.
    ASSERT_TRUE(begin().ok());
    // Exactly the lifetime, so reaching the deadline is enough to end the operation; it need not
    // be exceeded.
    app.system().advance(180s);
    EXPECT_EQ(app.call("native_export_status", keyed()).json().at("phase"), "expired");

    // Without a system clock nothing begins.
    app.system().remove_clock();
    // The operation before has expired, so the refusal is not busy; without that clock no system
    // deadline can be set for the reserve.
    EXPECT_EQ(begin_call().json(), error_of("unavailable", false));
}

TEST_F(ExportOn, a_begin_while_an_operation_is_live_is_busy_until_it_ends) {
    ASSERT_TRUE(begin().ok());
    // Refused locally, so begin_call is used and no reply is left over for the later begin.
    EXPECT_EQ(begin_call().json(), error_of("busy", false));
    app.advance(181s);
    // The watcher runs on its own; waiting for its retire makes sure that the operation has ended
    // before the next begin.
    ASSERT_TRUE(app.channel().wait_for_export_requests(2));
    const auto replaced = begin();
    EXPECT_TRUE(replaced.ok()) << replaced.body;
}

// A reply that never comes ends the exchange at its limit (12 s of the steady clock, which the
// wait reads); the operation is retired and the late reply still names nothing new.
TEST_F(ExportOn, a_lost_reply_ends_the_exchange_at_its_limit) {
    ASSERT_TRUE(begin().ok());
    ASSERT_TRUE(prepare().ok());
    const auto gate = std::make_shared<Gate>();
    app.channel().push_export(
        testing::export_reply(status_report(core::ExportPhase::Prepared, k_ticket, false), gate));
    // The code is expired although the 180 s have not passed: running into the exchange limit ends
    // the whole operation and not just this status.
    EXPECT_EQ(app.call("native_export_status", keyed()).json(), error_of("expired", false));
    // Answered for the retired operation without the system side, so it works while the lost
    // exchange is still held.
    const auto after = app.call("native_export_status", keyed());
    EXPECT_EQ(after.json().at("phase"), "expired");
    // The lost call still holds the system exchange: nothing new begins until it ends.
    EXPECT_EQ(begin_call().json(), error_of("busy", false));
    gate->open();
    // The exchange is not necessarily free the moment the gate opens, so the begin is repeated
    // until it gets through.
    ASSERT_TRUE(begins_once_the_exchange_is_free());
    // The late prepared report leads to no second retire, and the new operation is not retired by
    // it.
    EXPECT_EQ(count_retires(app.channel().export_requests()), 1U);
}

// A reservation that arrives after the deadline is not taken by the begin, but its key is
// recorded so that the retire can release the system side's reservation.
TEST_F(ExportOn, a_late_reservation_is_released_by_a_retire_that_names_its_key) {
    // The gate holds the reservation back until after the deadline, which leaves an operation that
    // has no generation yet.
    const auto gate = std::make_shared<Gate>();
    app.channel().push_export(testing::export_answer(reservation_for, gate));
    auto begun = app.call_async("native_export_begin",
                                {{"version", 2},
                                 {"operationId", k_id},
                                 {"document", {{"kind", "pdf"}, {"title", "document"}}}});
    // The reserve must be out before the clock moves, or there would be no reservation to arrive
    // late.
    ASSERT_TRUE(app.channel().wait_for_export_requests(1));
    app.advance(181s);
    // The wait sees the operation no longer current: the page hears that it was cancelled.
    EXPECT_EQ(begun.get().json(), error_of("cancelled", false));
    // No key was recorded: no retire yet, and the key is not the operation's to the page.
    EXPECT_EQ(app.call("native_export_status", keyed()).json(), error_of("invalidRequest", true));
    EXPECT_EQ(app.channel().export_requests().size(), 1U);
    gate->open();
    // Opening the gate delivers the reservation; its key is recorded and the retire becomes the
    // second request.
    ASSERT_TRUE(app.channel().wait_for_export_requests(2));
    EXPECT_EQ(std::get<core::ExportRetireRequest>(app.channel().export_requests()[1]).key,
              system_key());
    const auto retired = app.call("native_export_status", keyed()).json();
    // Either phase is accepted. What counts is that the key, refused as invalidRequest before, now
    // leads to a retired operation with no time left.
    EXPECT_TRUE(retired.at("phase") == "expired" || retired.at("phase") == "cancelled") << retired;
    EXPECT_EQ(retired.at("remainingMs"), 0);
}

// Replies that a compliant system side would not give are refused, and the operation fails.
TEST_F(ExportOn, a_reply_that_breaks_the_rules_fails_the_operation) {
    struct Case {
        const char* name;
        core::ExportCallOutcome reply;
        bool may_have_exported;
    };
    // The report is unwrapped from the outcome and the reply so that single fields can be changed;
    // std::get throws if either holds another type.
    core::ExportStatusReport wrong_digest = std::get<core::ExportStatusReport>(
        std::get<core::ExportReply>(status_report(core::ExportPhase::Prepared, k_ticket, false)));
    // A digest of the right form but of other bytes, so the comparison with the sent content has
    // to catch it.
    wrong_digest.metadata->sha256 = sha256_hex("other");
    core::ExportStatusReport other_key = wrong_digest;
    // The correct metadata is put back, which leaves the generation as the one thing wrong.
    other_key.metadata = pdf_metadata();
    other_key.key.generation = k_ticket;
    // The report of an export before any present is not believed as a phase, but its flag is kept:
    // the error says true and the operation ends as unknown. The other cases expect false and end
    // as failed.
    const Case cases[] = {
        {"a digest of other bytes", core::ExportReply{wrong_digest}, false},
        {"another generation", core::ExportReply{other_key}, false},
        {"exported before present",
         status_report(core::ExportPhase::SystemReportedExported, std::nullopt, true), true},
        {"prepared without a ticket",
         status_report(core::ExportPhase::Prepared, std::nullopt, false), false},
        {"a reply of another kind", presentation(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(begin().ok());
        ASSERT_TRUE(prepare().ok());
        EXPECT_EQ(status(c.reply).json(), error_of("invalidResponse", c.may_have_exported));
        // No reply is scripted: the failed operation still answers for its key, and the next
        // round's begin replaces it.
        EXPECT_EQ(app.call("native_export_status", keyed()).json().at("phase"),
                  c.may_have_exported ? "unknown" : "failed");
    }
}

// A reservation that names another operation is not this one's: it is refused, and its key is
// never recorded, so the page cannot reach the failed operation by it and no retire names it.
TEST_F(ExportOn, a_reservation_naming_another_operation_is_refused_and_records_no_key) {
    const std::string other_id = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
    // The generation, document and deadline are right; the operation id alone is wrong.
    app.channel().push_export(testing::export_answer([&](const core::ExportRequest& request) {
        const auto& reserve = std::get<core::ExportReserveRequest>(request);
        return core::ExportCallOutcome{core::ExportReply{core::ExportReservation{
            2, {other_id, k_gen}, reserve.document, reserve.system_deadline}}};
    }));
    // Called through begin_call, since begin would script a second, correct reservation.
    EXPECT_EQ(begin_call().json(), error_of("invalidResponse", false));
    // Neither id finds an operation, and for an unknown key the flag is true, as an earlier export
    // under it cannot be ruled out.
    for (const std::string& id : {other_id, k_id}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(app.call("native_export_status",
                           {{"version", 2}, {"operationId", id}, {"generation", k_gen}})
                      .json(),
                  error_of("invalidRequest", true));
    }
    EXPECT_EQ(count_retires(app.channel().export_requests()), 0U);
}

// The outcome is a parameter by value, so it lives in the coroutine's frame and does not depend on
// the lambda that started it.
asio::awaitable<core::AvailabilityOutcome> availability_answer(core::AvailabilityOutcome outcome) {
    co_return outcome;
}

TEST(ExportAvailability, a_begin_goes_on_only_when_the_system_side_says_it_is_ready) {
    ExportApp app;
    struct Case {
        const char* name;
        std::optional<core::AvailabilityOutcome> answer;  // nothing: the query gives no answer
        const char* code;
    };
    // With 0 as its second number the record ends as invalidResponse. With 1 there, the first
    // number decides: 0 gives unsupported, 4 unavailable and 7 busy.
    const Case cases[] = {
        {"not valid", core::ExportAvailability{3, 0}, "invalidResponse"},
        {"unsupported", core::ExportAvailability{0, 1}, "unsupported"},
        {"unavailable", core::ExportAvailability{4, 1}, "unavailable"},
        {"another state", core::ExportAvailability{7, 1}, "busy"},
        {"the system side's error", core::export_error(core::ExportCode::Busy), "busy"},
        {"no answer", std::nullopt, "unavailable"},
    };
    const Json args{{"version", 2},
                    {"operationId", k_id},
                    {"document", {{"kind", "pdf"}, {"title", "document"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer) {
            app.channel().push_availability(
                [outcome = *c.answer] { return availability_answer(outcome); });
        }
        // The flag is false throughout, as a begin that stops here has reserved nothing.
        EXPECT_EQ(app.call("native_export_begin", args).json(), error_of(c.code, false));
    }
    // The system side was never asked to reserve anything.
    EXPECT_TRUE(app.channel().export_requests().empty());
}

// Mode 1: CSV only, reported by descriptors; share is off.
class ExportCsvMode : public ::testing::Test {
  protected:
    ExportCsvMode() { app.channel().always_ready(); }

    static Json keyed(Json extra = Json::object()) {
        extra["version"] = 2;
        extra["operationId"] = k_id;
        extra["generation"] = k_gen;
        return extra;
    }
    // Unlike the begin of the fixture above, this scripts no reply: the tests push their own
    // reservation, in the CSV form or a wrong one.
    ExportApp::Reply begin(const std::string& kind, const std::string& title) {
        return app.call("native_export_begin", {{"version", 2},
                                                {"operationId", k_id},
                                                {"document", {{"kind", kind}, {"title", title}}}});
    }
    // Mode 1 describes the file by MIME type, name, length and digest, with no page count.
    static core::CsvDescriptor descriptor() {
        const std::string csv = testing::small_csv();
        return {"text/csv", "Quillbrook-results.csv", csv.size(), sha256_hex(csv)};
    }
    ExportApp::Reply status(core::CsvStatusReport report) {
        app.channel().push_export(testing::export_reply(core::ExportReply{std::move(report)}));
        return app.call("native_export_status", keyed());
    }

    // The leading 1 is the mode. This initializer runs before the constructor's body, so
    // always_ready finds a finished app.
    ExportApp app{testing::ExportTestSetup{{1, true, false}, true}};
};

TEST_F(ExportCsvMode, a_csv_export_is_reported_by_descriptors_up_to_its_verification) {
    EXPECT_EQ(app.call("native_export_capabilities", Json::object()).json().at("formats"),
              Json::array({"csv"}));
    // No reply is scripted: the PDF is refused before the system side is asked to reserve.
    EXPECT_EQ(begin("pdf", "document").json(), error_of("unsupported", false));
    EXPECT_EQ(app.call("native_share_capabilities", Json::object()).json().at("supported"), false);

    // The reservation's deadline text is read as plain decimal.
    app.channel().push_export(testing::export_answer([](const core::ExportRequest& request) {
        const auto& reserve = std::get<core::ExportReserveRequest>(request);
        return core::ExportCallOutcome{core::ExportReply{core::CsvReservation{
            2, system_key(), reserve.document.title, reserve.system_deadline}}};
    }));
    const auto begun = begin("csv", "results");
    ASSERT_TRUE(begun.ok()) << begun.body;
    EXPECT_EQ(begun.json().at("document"), Json({{"kind", "csv"}, {"title", "results"}}));

    app.channel().push_export(testing::export_reply(preparation()));
    ASSERT_TRUE(app.call("native_export_prepare",
                         keyed({{"contentBase64", testing::base64_of(testing::small_csv())}}))
                    .ok());
    // The third value is the phase, 2 for prepared, and the fourth is the flag that becomes
    // mayHaveExported.
    const auto ready = status({2, system_key(), 2, false, 1, k_ticket, descriptor()});
    ASSERT_TRUE(ready.ok()) << ready.body;
    EXPECT_EQ(ready.json().at("phase"), "prepared");
    EXPECT_EQ(ready.json().at("metadata"), Json({{"kind", "csv"},
                                                 {"name", "Quillbrook-results.csv"},
                                                 {"byteLength", testing::small_csv().size()},
                                                 {"sha256", sha256_hex(testing::small_csv())}}));

    app.channel().push_export(testing::export_reply(presentation()));
    ASSERT_TRUE(app.call("native_export_present", keyed({{"ticket", k_ticket}})).ok());
    // Mode 1 never reports systemReportedExported; its end is descriptorVerified.
    const auto verified = status({2, system_key(), 6, true, 1, std::nullopt, descriptor()});
    // Phase 6 is a final one here, so the report has no ticket and the receipt no time left.
    ASSERT_TRUE(verified.ok()) << verified.body;
    EXPECT_EQ(verified.json().at("phase"), "descriptorVerified");
    EXPECT_EQ(verified.json().at("mayHaveExported"), true);
    EXPECT_EQ(verified.json().at("remainingMs"), 0);
}

TEST_F(ExportCsvMode, a_reservation_or_report_outside_mode_1_fails_the_operation) {
    struct Case {
        const char* name;
        std::string deadline;  // "" keeps the operation's
        bool full_form;        // a mode 0 reservation instead
    };
    // The leading zero is put before the operation's own deadline: the same value, but not the
    // plain decimal form. 9223372036854775808 is 2^63, one more than a signed 64-bit integer
    // holds.
    const Case cases[] = {{"a leading zero", "0", false},
                          {"not digits", "1e12", false},
                          {"past the signed range", "9223372036854775808", false},
                          {"the form of mode 0", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is captured by value, so the scripted reply does not refer to the loop's
        // variable.
        app.channel().push_export(testing::export_answer([c](const core::ExportRequest& request) {
            const auto& reserve = std::get<core::ExportReserveRequest>(request);
            // A deadline of "0" is a marker for the prefix, not the text that is sent.
            const std::string deadline =
                c.deadline == "0" ? "0" + reserve.system_deadline
                                  : (c.deadline.empty() ? reserve.system_deadline : c.deadline);
            if (c.full_form) {
                return core::ExportCallOutcome{core::ExportReply{
                    core::ExportReservation{2, system_key(), reserve.document, deadline}}};
            }
            return core::ExportCallOutcome{core::ExportReply{
                core::CsvReservation{2, system_key(), reserve.document.title, deadline}}};
        }));
        // Each refused begin also leaves the way open for the next one, which would otherwise be
        // busy.
        EXPECT_EQ(begin("csv", "results").json(), error_of("invalidResponse", false));
    }
    // A descriptor of another type is refused, and the operation fails.
    app.channel().push_export(testing::export_answer([](const core::ExportRequest& request) {
        const auto& reserve = std::get<core::ExportReserveRequest>(request);
        return core::ExportCallOutcome{core::ExportReply{core::CsvReservation{
            2, system_key(), reserve.document.title, reserve.system_deadline}}};
    }));
    ASSERT_TRUE(begin("csv", "results").ok());
    app.channel().push_export(testing::export_reply(preparation()));
    ASSERT_TRUE(app.call("native_export_prepare",
                         keyed({{"contentBase64", testing::base64_of(testing::small_csv())}}))
                    .ok());
    core::CsvDescriptor other = descriptor();
    // Name, length and digest stay right, so the type alone causes the refusal.
    other.mime_type = "text/plain";
    EXPECT_EQ(status({2, system_key(), 2, false, 1, k_ticket, other}).json(),
              error_of("invalidResponse", false));
    EXPECT_EQ(app.call("native_export_status", keyed()).json().at("phase"), "failed");
}

}  // namespace
}  // namespace qb
