// The one check of status reports, run on operations of both families: the rules they share give
// the same answer for both, and the few rules in which they differ give each family its own.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/export/native_export_report.hpp"
#include "tests/export/export_test_support.hpp"

namespace qb {
namespace {

using core::ExportCode;
using core::ExportFamily;
using core::ExportPhase;
using testing::ExportApp;

// Runs core::accept_report on operations opened through ExportApp's broker, then compares the
// refusal code, if one came, with the state the operation is left in. open_operation writes a
// phase straight into an operation's state, and report_of builds a report that names the same id,
// generation and document, so a row departs from a matching report in one chosen respect. The
// first test runs its table once for each family against one expected answer; the second holds an
// answer per family. Each run has its own ExportApp, so no operation reaches the next one.
const std::string k_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string k_gen = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string k_ticket = "9b2e4f1c-3a5d-4e6f-8a7b-1c2d3e4f5a6b";
const core::ExportDocument k_document{core::ExportFormat::Pdf, 1};
// The digest is 64 hex digits, the length of a SHA-256 text, and no real bytes stand behind it:
// these tests need the report and the operation to agree on it, not to hash anything.
const core::CheckedContent k_content{4096, std::string(64, 'a')};

// Takes length and digest from k_content, which open_operation stores as the prepared content, so
// a report carrying this metadata describes the file the operation expects.
core::ExportMetadata made_file() {
    return core::ExportMetadata{core::ExportFormat::Pdf, "Quillbrook-feedback.pdf",
                                k_content.byte_length, k_content.sha256, 3};
}

// An operation of `family` with its key recorded, standing in `phase` (presented from
// presenting on), its content checked.
core::ExportOperationRef open_operation(ExportApp& app, ExportFamily family, ExportPhase phase) {
    auto id = core::parse_export_family_id(k_id);
    auto gen = core::parse_export_family_id(k_gen);
    auto begun = app.broker().begin(*id, k_document, family);
    // The || stops at a failed begin, so record_key runs on an operation that exists. The helper
    // throws because gtest's ASSERT macros need a function that returns void.
    if (!begun || !(*begun)->record_key(core::SystemKey{*id, *gen})) {
        throw std::runtime_error("the operation did not begin");
    }
    // The phase is written under the lock instead of being reached through commands. The guard is
    // declared last and so is destroyed first, while begun still holds the operation.
    auto locked = (*begun)->state.lock();
    (*locked)->prepared = k_content;
    (*locked)->phase = phase;
    if (phase == ExportPhase::Presenting) {
        (*locked)->presented = true;
        (*locked)->may_have_gone_out = true;
    }
    return *begun;
}

// Prepared is the one phase that gets a ticket and metadata here; for the others both stay empty.
core::StatusReport report_of(ExportPhase phase, bool may_have_gone_out) {
    core::StatusReport report{k_id,         k_gen,        k_document,       phase,
                              std::nullopt, std::nullopt, may_have_gone_out};
    if (phase == ExportPhase::Prepared) {
        report.ticket = k_ticket;
        report.metadata = made_file();
    }
    return report;
}

constexpr ExportFamily k_families[] = {ExportFamily::Export, ExportFamily::Share};

TEST(StatusReports, the_rules_both_families_share_give_both_the_same_answer) {
    struct Case {
        const char* what;
        ExportPhase from;
        core::StatusReport report;
        // Empty means the report is accepted.
        std::optional<ExportCode> refused;
        // The phase the operation holds afterwards, which need not be the reported one: Cancelled
        // reported after the present is accepted and stored as Unknown.
        ExportPhase phase;
        bool may_have_gone_out;
    };
    core::StatusReport upper_ticket = report_of(ExportPhase::Prepared, false);
    // The same ticket in capitals. The check on the stored ticket below expects k_ticket, so
    // acceptance has to bring it to lower case.
    upper_ticket.ticket = "9B2E4F1C-3A5D-4E6F-8A7B-1C2D3E4F5A6B";
    core::StatusReport foreign_file = report_of(ExportPhase::Prepared, false);
    // Name, format and length still match, so the digest alone causes the refusal.
    foreign_file.metadata->sha256 = std::string(64, 'b');
    core::StatusReport other_key = report_of(ExportPhase::Preparing, false);
    // k_ticket serves as a well-formed id that differs from k_gen, so the refusal is for the
    // mismatch and not for the form.
    other_key.generation = k_ticket;
    const Case cases[] = {
        {"prepared with its file and ticket", ExportPhase::Preparing,
         report_of(ExportPhase::Prepared, false), std::nullopt, ExportPhase::Prepared, false},
        {"an upper-case ticket", ExportPhase::Preparing, upper_ticket, std::nullopt,
         ExportPhase::Prepared, false},
        {"a file that is not the prepared content", ExportPhase::Preparing, foreign_file,
         ExportCode::InvalidResponse, ExportPhase::Preparing, false},
        {"another generation", ExportPhase::Preparing, other_key, ExportCode::InvalidResponse,
         ExportPhase::Preparing, false},
        {"a phase that moves back", ExportPhase::Preparing, report_of(ExportPhase::Reserved, false),
         ExportCode::InvalidResponse, ExportPhase::Preparing, false},
        {"unknown while nothing went out", ExportPhase::Preparing,
         report_of(ExportPhase::Unknown, false), ExportCode::InvalidResponse,
         ExportPhase::Preparing, false},
        // Refused, but what it says is kept.
        {"something went out before the present", ExportPhase::Preparing,
         report_of(ExportPhase::Preparing, true), ExportCode::InvalidResponse,
         ExportPhase::Preparing, true},
        {"cancelled after the present", ExportPhase::Presenting,
         report_of(ExportPhase::Cancelled, true), std::nullopt, ExportPhase::Unknown, true},
    };
    for (const ExportFamily family : k_families) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (family == ExportFamily::Share ? " (share)" : ""));
            ExportApp app;
            const core::ExportOperationRef op = open_operation(app, family, c.from);
            const auto accepted = core::accept_report(app.broker(), op, c.report);
            EXPECT_EQ(accepted ? std::nullopt : std::optional(accepted.error().code), c.refused);
            // Taken after accept_report has returned, because that call needs the same lock.
            auto locked = op->state.lock();
            ASSERT_TRUE(locked);
            EXPECT_EQ((*locked)->phase, c.phase);
            EXPECT_EQ((*locked)->may_have_gone_out, c.may_have_gone_out);
            if (c.phase == ExportPhase::Prepared) {
                EXPECT_EQ((*locked)->ticket, k_ticket);
            }
            // A refused report leaves the operation active, as its phase stays Preparing; the row
            // that ends in Unknown makes it inactive.
            EXPECT_EQ(op->active.load(), !core::is_final_phase(c.phase));
        }
    }
}

// Every row hands the same Cancelled report to a Presenting operation; what happens just before it
// makes the difference. For the final report nothing happens before, and both families accept it,
// but share alone requests the retire.
TEST(StatusReports, each_family_keeps_its_own_rules) {
    enum class Event : std::uint8_t { SystemDeadlinePassed, LockUnusable, FinalReport };
    struct Case {
        const char* what;
        Event event;
        // Export, then share: the refusal, or whether the system retire started.
        std::optional<ExportCode> export_answer;
        std::optional<ExportCode> share_answer;
        // Both flags default to false, so the two refused rows also check that no retire was
        // requested.
        bool export_retires = false;
        bool share_retires = false;
    };
    const Case cases[] = {
        {"the system deadline passed", Event::SystemDeadlinePassed, ExportCode::InvalidResponse,
         ExportCode::Expired},
        {"the operation's lock is unusable", Event::LockUnusable, ExportCode::InvalidRequest,
         ExportCode::InvalidResponse},
        {"a final report", Event::FinalReport, std::nullopt, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        for (const ExportFamily family : k_families) {
            const bool share = family == ExportFamily::Share;
            SCOPED_TRACE(std::string(c.what) + (share ? " (share)" : ""));
            ExportApp app;
            const core::ExportOperationRef op =
                open_operation(app, family, ExportPhase::Presenting);
            if (c.event == Event::SystemDeadlinePassed) {
                // 181 s puts the operation past its system deadline before the report arrives.
                app.system().advance(std::chrono::seconds(181));
            } else if (c.event == Event::LockUnusable) {
                // The exception has to leave the block while the guard is alive: unwinding through
                // it is what makes the lock unusable for accept_report.
                try {
                    auto locked = op->state.lock();
                    ASSERT_TRUE(locked);
                    throw std::runtime_error("a holder fails");
                } catch (const std::runtime_error&) {
                }
            }
            const auto accepted =
                core::accept_report(app.broker(), op, report_of(ExportPhase::Cancelled, true));
            EXPECT_EQ(accepted ? std::nullopt : std::optional(accepted.error().code),
                      share ? c.share_answer : c.export_answer);
            EXPECT_EQ(op->retire_requested.load(), share ? c.share_retires : c.export_retires);
        }
    }
}

}  // namespace
}  // namespace qb
