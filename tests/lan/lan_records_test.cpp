// The print and LAN brokers' own rules, away from the command bridge: the manual address rule,
// the error records, and the print cancel's receipts for every state of its broker.
#include <gtest/gtest.h>

#include "core/common/lan_error.hpp"
#include "core/lan/lan_address.hpp"
#include "core/print/native_print.hpp"
#include "platform/web_window_headless.hpp"
#include "tests/core/core_test_support.hpp"

namespace qb::core {
namespace {

using namespace std::chrono_literals;

// Calls the LAN and print functions directly and compares their results with tables. The address
// and error tests need no set-up, while the print tests use a headless window system and a broker
// whose state they write by hand before asking native_cancel_print for a receipt. That receipt
// comes from the current operation, from the recent queue or, when neither knows the id, from the
// form of the id itself. Receipts are compared as JSON text, so their member order counts too.
TEST(LanAddress, only_private_canonical_ipv4_with_an_optional_port_passes) {
    struct Case {
        std::string address;
        bool accepted;
    };
    const Case cases[] = {
        {"192.168.1.20:9100", true},
        {"10.0.0.1", true},
        {"172.31.255.255:65535", true},
        {"172.16.0.0", true},
        {"192.168.0.1:1", true},
        {"10.255.255.255:65535", true},  // 20 bytes
        {"192.168.1.20:0", false},
        {"192.168.1.20:", false},
        {"192.168.1.20:65536", false},
        {"192.168.1.20:+80", false},
        {"192.168.1.20:-1", false},
        {"192.168.1.20:80:81", false},
        {" 192.168.1.20", false},
        {"192.168.1.20 ", false},
        {"192.168.1.20\n", false},
        {"8.8.8.8", false},
        {"172.32.0.1", false},
        {"172.15.255.255", false},
        {"192.169.0.1", false},
        {"127.0.0.1", false},
        {"0.0.0.0", false},
        {"192.168.001.20", false},
        {"010.0.0.1", false},
        {"10.0.0.01", false},
        {"10.0.0.256", false},
        {"10.0.0.1000", false},
        {"10.0.0", false},
        {"10.0.0.1.5", false},
        {"10..0.1", false},
        {"10.0.0.", false},
        {"10.0.0.x", false},
        {"scanner.local", false},
        {"[fe80::1]:80", false},
        {"::1", false},
        {"fd00::1", false},
        {"", false},
        {"192.168.100.200:65535", true},  // 21 bytes
        {"10.0.0.1:000000000080", true},  // only the host must be canonical
        {"192.168.100.200:12345X", false},
        {std::string(22, '1'), false},
        {"192.168.1.20:9100" + std::string(5, '0'), false},  // 22 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(parse_manual_lan_address(c.address).has_value(), c.accepted);
    }
    const auto parsed = parse_manual_lan_address("172.20.3.4:631");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->octets, (std::array<std::uint8_t, 4>{172, 20, 3, 4}));
    EXPECT_EQ(parsed->port, 631);
    // An address without a port leaves the port empty; no default is filled in.
    EXPECT_FALSE(parse_manual_lan_address("172.20.3.4")->port);
}

TEST(LanError, codes_get_their_fixed_messages_and_others_the_generic_one) {
    struct Case {
        std::string code;
        std::string message;
    };
    // Codes are matched by case: "TIMEOUT" has its own message, while "timeout" gets the generic
    // one. The error keeps the code it was given even when the code is not known, and the empty
    // one too.
    const Case cases[] = {
        {"UNSUPPORTED_PLATFORM", "此平台的原生局域网候选暂不可用或尚未启用；真实设备尚未验收"},
        {"FOREGROUND_REQUIRED", "请在 Quillbrook 主窗口前台操作"},
        {"INVALID_ADDRESS", "请输入同一局域网的 RFC1918 IPv4 地址，可附端口"},
        {"NETWORK_UNAVAILABLE", "未找到可用的本地 IPv4 网络接口"},
        {"NETWORK_CHANGED", "网络已变化，请重新发现设备"},
        {"LOCAL_NETWORK_DENIED", "系统拒绝本地网络访问，请检查应用权限"},
        {"BUSY", "已有发现会话，请先取消"},
        {"INVALID_OPERATION", "发现会话无效或已过期，请重新发现"},
        {"INVALID_TICKET", "设备票据无效、已使用或已过期，请重新发现"},
        {"CANCELLED", "本地网络操作已取消"},
        {"TIMEOUT", "本地网络操作超时；未自动重试"},
        {"INVALID_CAPABILITIES", "设备能力响应无效或超出大小限制"},
        {"HTTP_REJECTED", "能力读取失败；重定向与非成功响应已拒绝"},
        {"STATE_UNAVAILABLE", "本地设备操作失败；未自动重试"},
        {"timeout", "本地设备操作失败；未自动重试"},
        {"", "本地设备操作失败；未自动重试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const LanError error = lan_error_for_code(c.code);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
    EXPECT_EQ(to_json(lan_error_for_code("BUSY")).dump(),
              R"({"code":"BUSY","message":"已有发现会话，请先取消"})");
}

// A window of a window system that is not running: its queries are answered on this thread.
class PrintBrokerTest : public ::testing::Test {
  protected:
    // Both windows exist, so a refusal for "other" is due to its label and not to a missing
    // window. EXPECT is used because gtest's ASSERT macros can't be used in a constructor.
    PrintBrokerTest() {
        for (const char* label : {"main", "other"}) {
            platform::WindowSpec spec;
            spec.label = label;
            EXPECT_TRUE(m_system.create_window(spec));
        }
    }

    webhost::Window window(const std::string& label = "main") {
        return webhost::Window(label, m_system);
    }
    // The guard is a temporary that ends with the return statement, so the lock is free again when
    // a test uses the reference and native_cancel_print can take it. Not for use once the lock has
    // been poisoned, as the result is dereferenced unchecked.
    PrintBrokerState& state() { return **m_broker.state().lock(); }
    NativePrintBroker& broker() { return m_broker; }

    // Folds a receipt and an error into one text, so that a test can compare either with a single
    // EXPECT_EQ.
    std::string receipt(std::string_view operation_id) {
        const auto answered = native_cancel_print(window(), m_broker, operation_id);
        return answered ? to_json(*answered).dump() : "error: " + answered.error().message;
    }

  private:
    platform::HeadlessWindowSystem m_system;
    NativePrintBroker m_broker;
};

constexpr const char* k_unknown = R"({"status":"unknown","mayHaveSubmitted":true})";
constexpr const char* k_not_found = R"({"status":"not_found","mayHaveSubmitted":false})";
constexpr const char* k_cancelled = R"({"status":"cancelled","mayHaveSubmitted":false})";

// With no current operation and an empty recent queue, the form alone decides. Capitals, braces,
// the urn prefix and missing dashes are accepted as ways to write an id. Among well-formed ids the
// version digit settles it: 469f starts with 4 and gives "unknown", 169f starts with 1 and gives
// "not_found".
TEST_F(PrintBrokerTest, an_id_the_broker_does_not_know_is_answered_by_its_form) {
    const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Case {
        std::string operation_id;
        const char* receipt;
    };
    const Case cases[] = {
        {id, k_unknown},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", k_unknown},
        {"{" + id + "}", k_unknown},
        {"urn:uuid:" + id, k_unknown},
        {"0f8fad5bd9cb469fa16570867728950e", k_unknown},
        {"0f8fad5b-d9cb-469f-0165-70867728950e", k_unknown},    // any variant bits
        {"0f8fad5b-d9cb-169f-a165-70867728950e", k_not_found},  // version 1
        {"00000000-0000-0000-0000-000000000000", k_not_found},
        {"not an id", k_not_found},
        {"", k_not_found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation_id);
        EXPECT_EQ(receipt(c.operation_id), c.receipt);
    }
}

TEST_F(PrintBrokerTest, the_current_operation_is_removed_and_cancelled_with_its_stage_receipt) {
    const std::string id = testing::new_operation_id();
    // An hour ahead, so no operation in the table goes stale while the test runs.
    const auto live = Clock::now() + 1h;
    struct Case {
        std::variant<std::string, PrintStep> stage;
        const char* receipt;
    };
    const Case cases[] = {
        {std::string("a stage of its own"), k_cancelled},
        {PrintStep::First, k_cancelled},
        {PrintStep::Second, k_cancelled},
        {PrintStep::HandedToSystem, k_unknown},
    };
    for (const Case& c : cases) {
        // The operation below gets a copy of this handle, and the test then sees the cancel
        // through its own, so copies must share one cancel state.
        const OperationHandle handle(id, live, 0);
        // Set anew for every row because the cancel removes it.
        state().current = PrintOperation{handle, c.stage};
        // Another id leaves a live operation alone.
        EXPECT_EQ(receipt("not-" + id), k_not_found);
        EXPECT_TRUE(state().current);
        // The stage decides the receipt: once the job is handed to the system the cancel can't
        // rule out that it was submitted, so the answer is "unknown"; the earlier stages give
        // "cancelled".
        EXPECT_EQ(receipt(id), c.receipt);
        EXPECT_FALSE(state().current);
        EXPECT_TRUE(handle.is_cancelled());
        // A subscription made after the cancel already reads true, so a late listener does not
        // miss it.
        EXPECT_TRUE(handle.subscribe().value());
        EXPECT_TRUE(state().recent.empty());  // a removed operation is not remembered
    }
}

TEST_F(PrintBrokerTest, a_stale_operation_goes_and_the_receipt_comes_from_what_is_known) {
    const std::string id = testing::new_operation_id();
    // The deadline is the present moment, so it has been reached by the time the cancel looks at
    // the operation.
    const OperationHandle expired(id, Clock::now(), 0);
    state().current = PrintOperation{expired, PrintStep::First};
    // A live operation at this step would give "cancelled". The stale one is dropped first, and
    // the id is then judged by its form.
    EXPECT_EQ(receipt(id), k_unknown);  // a version-4 id the broker no longer knows
    EXPECT_FALSE(state().current);
    EXPECT_TRUE(expired.is_cancelled());

    // Its deadline is an hour away, so the earlier cancel alone makes it stale.
    const OperationHandle cancelled("not a uuid", Clock::now() + 1h, 0);
    cancelled.cancel();
    state().current = PrintOperation{cancelled, PrintStep::HandedToSystem};
    // Asking for a different id is enough to clear a stale operation, whereas a live one stays in
    // place in the test above.
    EXPECT_EQ(receipt("another id"), k_not_found);  // whatever its id
    EXPECT_FALSE(state().current);
}

TEST_F(PrintBrokerTest, the_recent_queue_is_searched_from_the_oldest_entry) {
    // "a" is listed twice with opposite flags. The receipt below is "not_found", which is the
    // answer of the first entry; the last one, flagged true, would give "unknown" as "b" does.
    state().recent = {{"a", false}, {"b", true}, {"a", true}};
    EXPECT_EQ(receipt("a"), k_not_found);
    EXPECT_EQ(receipt("b"), k_unknown);
    EXPECT_EQ(state().recent.size(), 3U);  // cancel never removes entries
}

TEST_F(PrintBrokerTest, another_window_and_a_poisoned_lock_have_their_texts) {
    // The window is checked before the id: "x" would otherwise be answered with a "not_found"
    // receipt and no error.
    EXPECT_EQ(native_cancel_print(window("other"), broker(), "x").error().message,
              "仅 Quillbrook 主窗口可执行打印操作");
    // Labels are compared by case, so "Main" is not the main window.
    EXPECT_EQ(native_print_capabilities(window("Main")).error().message,
              "仅 Quillbrook 主窗口可执行打印操作");
    // The exception passes through the guard while it is held, which poisons the lock. This has to
    // come last among the steps that need the broker's state.
    try {
        auto locked = broker().state().lock();
        ASSERT_TRUE(locked);
        throw std::runtime_error("a holder fails");
    } catch (const std::runtime_error&) {
    }
    // By its form this id would get "unknown"; the error shows that the lock is taken before the
    // id is judged.
    EXPECT_EQ(receipt(testing::new_operation_id()), "error: 打印会话状态不可用");
    // The job commands never take the lock, so they keep their refusal.
    EXPECT_EQ(native_commit_print(window(), broker(), "id", "ticket").error().message,
              "macOS 系统打印候选尚未完成原生面板拦截验收，暂未启用");
}

}  // namespace
}  // namespace qb::core
