// This platform's export and share commands through the command bridge: switched off, so every
// answer is fixed by the window, the version, the form of the ids and the (absent) operation.
#include <gtest/gtest.h>

#include "tests/export/export_test_support.hpp"

namespace qb {
namespace {

using testing::ExportApp;
using webhost::Json;

const std::string k_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string k_gen = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
// The same hex digits as above in capitals: ids in this form pass the form check and are answered
// like the lower-case ones.
const std::string k_upper_id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
const std::string k_upper_gen = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
const std::string k_nil = "00000000-0000-0000-0000-000000000000";
const std::string k_braced = "{0f8fad5b-d9cb-469f-a165-70867728950e}";

// The keys stand in alphabetical order, since the dump of this value is compared with the reply's
// raw text. `may` becomes mayHaveExported, which differs between refusals that share a code.
Json export_error(const std::string& code, bool may, const std::string& message) {
    return Json{{"code", code}, {"mayHaveExported", may}, {"message", message}};
}

const std::string k_export_invalid = "导出操作无效或已失效";
const std::string k_export_unsupported = "当前设备的受保护文件导出尚未启用";
const std::string k_share_invalid = "本次分享参数无效或会话已失效";
const std::string k_share_unsupported = "当前设备的系统分享候选尚未启用";

Json invalid(bool may) {
    return export_error("invalidRequest", may, k_export_invalid);
}
// The flag is fixed at false here: the command is turned away before anything could go out.
Json unsupported() {
    return export_error("unsupported", false, k_export_unsupported);
}

// A share error has the key fields too, but they are null even where the call named a well-formed
// operation and generation.
Json share_error(const std::string& code, bool may, const std::string& message) {
    return Json{{"code", code},         {"family", "share"},  {"generation", nullptr},
                {"mayHaveShared", may}, {"message", message}, {"operationId", nullptr},
                {"version", 1}};
}
Json share_invalid(bool may) {
    return share_error("invalidRequest", may, k_share_invalid);
}
Json share_unsupported() {
    return share_error("unsupported", false, k_share_unsupported);
}

// Cancel resolves to this when no operation is found under a well-formed key. Nothing is known of
// it, so the document, ticket and metadata are null, no time remains, and mayHaveExported is true
// because an earlier export cannot be ruled out.
Json export_unknown_receipt() {
    return Json{{"version", 2},        {"operationId", k_id},     {"generation", k_gen},
                {"document", nullptr}, {"phase", "unknown"},      {"ticket", nullptr},
                {"metadata", nullptr}, {"mayHaveExported", true}, {"remainingMs", 0}};
}
Json share_unknown_receipt() {
    return Json{{"version", 1},        {"family", "share"},   {"operationId", k_id},
                {"generation", k_gen}, {"document", nullptr}, {"phase", "unknown"},
                {"ticket", nullptr},   {"metadata", nullptr}, {"mayHaveShared", true},
                {"remainingMs", 0}};
}

// The arguments of an export command with the given version and key.
Json export_args(const std::string& command, int version, const std::string& id,
                 const std::string& generation) {
    Json args{{"version", version}, {"operationId", id}};
    // Begin has no generation, as that comes only with the reservation; the parameter is dropped
    // here, so a nil generation makes no difference to begin.
    if (command == "native_export_begin") {
        args["document"] = {{"kind", "pdf"}, {"title", "document"}};
        return args;
    }
    args["generation"] = generation;
    // Status and cancel match neither branch and send the version and key alone.
    if (command == "native_export_prepare") {
        args["contentBase64"] = testing::base64_of(testing::small_pdf());
    } else if (command == "native_export_present") {
        args["ticket"] = k_id;
    }
    return args;
}

Json share_args(const std::string& command, int version, const std::string& id,
                const std::string& generation) {
    // Share takes a single argument, request, that holds every field; export spreads them over
    // separate arguments.
    Json request{{"version", version}, {"family", "share"}, {"operationId", id}};
    if (command == "native_share_begin") {
        request["document"] = {{"kind", "csv"}, {"title", "roster"}};
        return {{"request", request}};
    }
    request["generation"] = generation;
    if (command == "native_share_prepare") {
        request["contentBase64"] = testing::base64_of(testing::small_csv());
    } else if (command == "native_share_present") {
        request["ticket"] = k_id;
    }
    return {{"request", request}};
}

// Columns of the table: the same call in each of these situations.
struct Situation {
    // The defaults below describe a well-formed call from the main window, so a situation spells
    // out only the fields up to the one that departs.
    const char* name;
    std::string window = "main";
    // True stands for 2 with export and 1 with share; the loop over the rows turns it into the
    // number.
    bool right_version = true;
    std::string id = k_id;
    std::string generation = k_gen;
};

// The order is part of the table: answer i of each row belongs to situation i, and an entry moved
// or added here needs the same change in every row. The case with both a wrong version and a
// malformed id shows which of the two sets the flag: export prepare answers true for the wrong
// version alone and false for both together.
const Situation k_situations[] = {
    {"other window", "other"},
    {"malformed id", "main", true, k_braced},
    {"nil generation", "main", true, k_id, k_nil},
    {"wrong version", "main", false},
    {"wrong version, malformed id", "main", false, "not-a-uuid"},
    {"no current operation", "main", true},
    {"valid-looking upper-case key", "main", true, k_upper_id, k_upper_gen},
};

struct Row {
    std::string command;
    // One answer per situation, in the order above; the success flag says whether it resolves.
    std::vector<std::pair<bool, Json>> answers;
};

TEST(ExportSwitchedOff, every_command_in_every_situation_gives_its_fixed_answer) {
    // One app serves the whole table, so each answer also has to hold after the calls before it.
    ExportApp app = ExportApp::shipped();
    const auto err = [](Json json) { return std::pair<bool, Json>{false, std::move(json)}; };
    const auto ok = [](Json json) { return std::pair<bool, Json>{true, std::move(json)}; };
    // Begin, prepare and present answer unsupported even for a malformed id or a nil generation,
    // so being switched off is decided before the form of the ids; a wrong version or window is
    // refused earlier still. Status and cancel have no such answer: they refuse ids of a bad form,
    // and with a good key status is refused with the flag true while cancel resolves to the
    // unknown receipt.
    const std::vector<Row> export_rows = {
        {"native_export_begin",
         {err(invalid(false)), err(unsupported()), err(unsupported()), err(invalid(false)),
          err(invalid(false)), err(unsupported()), err(unsupported())}},
        {"native_export_prepare",
         {err(invalid(false)), err(unsupported()), err(unsupported()), err(invalid(true)),
          err(invalid(false)), err(unsupported()), err(unsupported())}},
        {"native_export_status",
         {err(invalid(false)), err(invalid(false)), err(invalid(false)), err(invalid(true)),
          err(invalid(false)), err(invalid(true)), err(invalid(true))}},
        {"native_export_present",
         {err(invalid(false)), err(unsupported()), err(unsupported()), err(invalid(true)),
          err(invalid(false)), err(unsupported()), err(unsupported())}},
        {"native_export_cancel",
         {err(invalid(false)), err(invalid(false)), err(invalid(false)), err(invalid(true)),
          err(invalid(false)), ok(export_unknown_receipt()), ok(export_unknown_receipt())}},
    };
    // Share differs from export in the wrong version: its flag stays false for every command.
    // Among the refusals here it is true only for a status with a good key.
    const std::vector<Row> share_rows = {
        {"native_share_begin",
         {err(share_invalid(false)), err(share_unsupported()), err(share_unsupported()),
          err(share_invalid(false)), err(share_invalid(false)), err(share_unsupported()),
          err(share_unsupported())}},
        {"native_share_prepare",
         {err(share_invalid(false)), err(share_unsupported()), err(share_unsupported()),
          err(share_invalid(false)), err(share_invalid(false)), err(share_unsupported()),
          err(share_unsupported())}},
        {"native_share_status",
         {err(share_invalid(false)), err(share_invalid(false)), err(share_invalid(false)),
          err(share_invalid(false)), err(share_invalid(false)), err(share_invalid(true)),
          err(share_invalid(true))}},
        {"native_share_present",
         {err(share_invalid(false)), err(share_unsupported()), err(share_unsupported()),
          err(share_invalid(false)), err(share_invalid(false)), err(share_unsupported()),
          err(share_unsupported())}},
        {"native_share_cancel",
         {err(share_invalid(false)), err(share_invalid(false)), err(share_invalid(false)),
          err(share_invalid(false)), err(share_invalid(false)), ok(share_unknown_receipt()),
          ok(share_unknown_receipt())}},
    };
    const auto run = [&](const std::vector<Row>& rows, bool share) {
        for (const Row& row : rows) {
            for (std::size_t i = 0; i < std::size(k_situations); ++i) {
                const Situation& situation = k_situations[i];
                SCOPED_TRACE(row.command + ", " + situation.name);
                // The right version differs by family, and share's wrong one, 2, is the very
                // number that export takes as right.
                const int version =
                    share ? (situation.right_version ? 1 : 2) : (situation.right_version ? 2 : 3);
                const Json args =
                    share ? share_args(row.command, version, situation.id, situation.generation)
                          : export_args(row.command, version, situation.id, situation.generation);
                const auto reply = app.call(row.command, args, situation.window);
                EXPECT_EQ(reply.ok(), row.answers[i].first) << reply.body;
                EXPECT_EQ(reply.json(), row.answers[i].second);
                // Error records go out with their keys in alphabetical order.
                if (!reply.ok()) {
                    // Equal values could still differ in key order, so the raw text is compared as
                    // well; receipts are left out because theirs follow the declared order.
                    EXPECT_EQ(reply.body, row.answers[i].second.dump());
                }
            }
        }
    };
    run(export_rows, false);
    run(share_rows, true);
}

TEST(ExportSwitchedOff, capability_queries_answer_their_fixed_records_in_order) {
    ExportApp app = ExportApp::shipped();
    // Whole texts are compared, which pins the key order and the absence of white space. 33554432
    // bytes are 32 MiB, and 180000 ms are three minutes. The query resolves although export is
    // off; implemented and supported tell the page so.
    EXPECT_EQ(app.call("native_export_capabilities", Json::object()).body,
              R"({"version":2,"platform":"windows","implemented":false,"supported":false,)"
              R"("hardwareValidated":false,"formats":["pdf","csv"],"maxBytes":33554432,)"
              R"("ttlMs":180000})");
    EXPECT_EQ(app.call("native_share_capabilities", Json::object()).body,
              R"({"version":1,"family":"share","platform":"windows","implemented":false,)"
              R"("supported":false,"hardwareValidated":false,"formats":["pdf","csv"],)"
              R"("maxBytes":33554432,"ttlMs":180000})");
    for (const char* command : {"native_export_capabilities", "native_share_capabilities"}) {
        SCOPED_TRACE(command);
        const auto reply = app.call(command, Json::object(), "other");
        EXPECT_FALSE(reply.ok());
        // `value` gives the empty text if the key is absent, so a reply without a code fails the
        // comparison instead of throwing.
        EXPECT_EQ(reply.json().value("code", ""), "invalidRequest");
    }
    // A cancel receipt keeps its declared order too.
    EXPECT_EQ(app.call("native_export_cancel",
                       {{"version", 2}, {"operationId", k_upper_id}, {"generation", k_gen}})
                  .body,
              R"({"version":2,"operationId":")" + k_id + R"(","generation":")" + k_gen
                  + R"(","document":null,"phase":"unknown","ticket":null,"metadata":null,)"
                    R"("mayHaveExported":true,"remainingMs":0})");
}

std::string argument_text(const std::string& command, const std::string& key,
                          const std::string& why) {
    return "invalid argument `" + key + "` of command `" + command + "`: " + why;
}

TEST(ExportSwitchedOff, argument_errors_are_the_framework_texts_before_any_broker_check) {
    ExportApp app = ExportApp::shipped();
    struct Case {
        std::string command;
        // Kept as raw text, since a doubled key or a body that is not JSON cannot be held in a
        // Json value.
        std::string body;
        // The argument that the message names: for share it is request even when the fault lies in
        // a field inside.
        std::string key;
        std::string why;
    };
    // A fragment without braces or a leading comma, to be spliced into an object.
    const std::string key = R"("operationId":")" + k_id + R"(","generation":")" + k_gen + R"(")";
    // Both objects are left open here, so a case must add two closing braces, after its extra
    // field if it has one.
    const std::string request_head = R"({"request":{"version":1,"family":"share",)" + key;
    // The id "x" is malformed and export is off, yet the texts speak only of the argument:
    // decoding comes before both checks. The version must be written as an integer that fits eight
    // bits, so 256, -1 and 2.0 are refused alike; 3 would decode and be turned away later with a
    // record, as in the wrong-version situation of the table.
    const Case cases[] = {
        {"native_export_begin",
         R"({"version":256,"operationId":"x","document":{"kind":"pdf","title":"document"}})",
         "version", "expected an integer from 0 to 255"},
        {"native_export_begin",
         R"({"version":-1,"operationId":"x","document":{"kind":"pdf","title":"document"}})",
         "version", "expected an integer from 0 to 255"},
        {"native_export_begin",
         R"({"version":2.0,"operationId":"x","document":{"kind":"pdf","title":"document"}})",
         "version", "expected an integer from 0 to 255"},
        {"native_export_begin", R"({"version":2,"operationId":"x","document":"pdf"})", "document",
         "expected ExportDocument object"},
        {"native_export_begin",
         R"({"version":2,"operationId":"x","document":{"kind":"csv","title":"feedback"}})",
         "document", "unknown variant `feedback` for a csv title"},
        {"native_export_begin",
         R"({"version":2,"operationId":"x","document":{"title":"feedback"}})", "document",
         "missing field `kind`"},
        {"native_export_begin",
         R"({"version":2,"operationId":"x","document":{"kind":"pdf","title":"document","x":1}})",
         "document", "unknown field `x`"},
        {"native_export_begin",
         R"({"version":2,"operationId":"x","document":{"kind":"pdf","kind":"pdf","title":"document"}})",
         "document", "a key is given twice or the value nests too deep"},
        {"native_export_prepare", R"({"version":2,)" + key + R"(})", "contentBase64",
         "missing required key"},
        {"native_export_present", R"({"version":2,)" + key + R"(,"ticket":7})", "ticket",
         "expected a string"},
        {"native_share_status", R"({"request":5})", "request",
         "invalid type, expected ShareKeyRequest object"},
        {"native_share_status", request_head + R"(,"contentBase64":""}})", "request",
         "unknown field `contentBase64` in ShareKeyRequest"},
        {"native_share_prepare", request_head + R"(}})", "request",
         "missing field `contentBase64` in SharePrepareRequest"},
        {"native_share_present", R"({"request":[]})", "request",
         "invalid type, expected SharePresentRequest object"},
        {"native_share_begin", R"({"request":"x"})", "request",
         "invalid type, expected ShareBeginRequest object"},
        {"native_share_status", R"({"request":{"version":1,"family":"export",)" + key + "}}",
         "request", "unknown variant `export`, expected `share`"},
        {"native_share_status", R"({"request":{"version":1.0,"family":"share",)" + key + "}}",
         "request", "invalid type for `version`, expected u8"},
        {"native_share_status", R"({"request":{"version":300,"family":"share",)" + key + "}}",
         "request", "invalid value for `version`, expected u8"},
        {"native_share_status", request_head + R"(,"version":1}})", "request",
         "a key is given twice or the value nests too deep"},
        {"native_share_cancel", "{}", "request", "missing required key"},
        {"native_share_cancel", "not json", "request", "the arguments are not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.body);
        EXPECT_EQ(app.call_raw(c.command, c.body).error_text(),
                  argument_text(c.command, c.key, c.why));
    }
    // The family's other spelling is the same variant.
    const auto reply = app.call_raw(
        "native_share_cancel", R"({"request":{"version":1,"family":{"share":null},)" + key + "}}");
    // The object form {"share":null} passes decoding and reaches the lookup, where cancel resolves
    // because the key is good but unknown.
    EXPECT_TRUE(reply.ok()) << reply.body;
    EXPECT_EQ(reply.json(), share_unknown_receipt());
}

}  // namespace
}  // namespace qb
