// The print broker: printing a PDF document through the system's print dialog. This platform
// offers no printing: the capability record says so and both job commands are refused once the
// window check has passed. The cancel command still works on the broker's state, so a page that
// cancels always gets a well-formed receipt.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/poisonable_mutex.hpp"
#include "base/result.hpp"
#include "core/common/operation_handle.hpp"
#include "webhost/json.hpp"
#include "webhost/window.hpp"

namespace qb::core {

namespace print_text {
inline constexpr const char* k_not_main_window = "仅 Quillbrook 主窗口可执行打印操作";
inline constexpr const char* k_state_unavailable = "打印会话状态不可用";
inline constexpr const char* k_unavailable = "macOS 系统打印候选尚未完成原生面板拦截验收，暂未启用";
inline constexpr const char* k_limitation_system_only =
    "只使用系统打印；系统接受不代表已经出纸，取消本地等待不撤销已提交作业";
}  // namespace print_text

struct RecentPrintOperation {
    std::string operation_id;
    bool may_have_submitted = false;  // the job may already be in the system print queue
};

// A stage without data; the last one means the job may already be with the system.
enum class PrintStep : std::uint8_t { First, Second, HandedToSystem };

struct PrintOperation {
    OperationHandle handle;
    std::variant<std::string, PrintStep> stage;
};

// The system side's print channel; this platform has none.
class SystemPrintChannel {
  public:
    virtual ~SystemPrintChannel() = default;
};

struct PrintBrokerState {
    std::deque<RecentPrintOperation> recent;
    std::optional<PrintOperation> current;
    std::shared_ptr<SystemPrintChannel> channel;
};

// Held at start: the lock, and under it no recent operations, no current one, no channel.
class NativePrintBroker {
  public:
    PoisonableMutex<PrintBrokerState>& state() { return m_state; }

  private:
    PoisonableMutex<PrintBrokerState> m_state;
};

struct PrintCapabilities {
    static constexpr std::uint64_t k_max_pdf_bytes = 33'554'432;
    static constexpr std::uint64_t k_max_pages = 1000;
};

struct PrintCancelReceipt {
    std::string_view status;  // "cancelled", "unknown" or "not_found"
    bool may_have_submitted = false;
};

webhost::OrderedJson to_json(const PrintCapabilities& capabilities);
webhost::OrderedJson to_json(const PrintCancelReceipt& receipt);

Result<void> ensure_print_main_window(const webhost::Window& window);

// Inline on the main thread.
Result<PrintCapabilities> native_print_capabilities(const webhost::Window& window);
// Holds the broker's lock only for its own state change; waits for nothing inside it.
Result<PrintCancelReceipt> native_cancel_print(const webhost::Window& window,
                                               NativePrintBroker& state,
                                               std::string_view operation_id);

// The job commands, as tasks: the window check, then the refusal. Nothing of the request is
// examined and the broker is not locked.
Result<webhost::OrderedJson> native_select_print_settings(
    const webhost::Window& window, const NativePrintBroker& state, std::string_view operation_id,
    std::string_view title, std::string_view content_base64, std::string_view sha256);
Result<webhost::OrderedJson> native_commit_print(const webhost::Window& window,
                                                 const NativePrintBroker& state,
                                                 std::string_view operation_id,
                                                 std::string_view ticket);

}  // namespace qb::core
