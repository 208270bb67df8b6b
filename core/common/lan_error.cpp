/*
 * Pairs an error code with a message and turns the pair into Json. lan_error_for_code searches a
 * fixed table and copies both strings into the LanError, so the result depends on neither the
 * table nor the caller's buffer.
 */
#include "core/common/lan_error.hpp"

#include <array>
#include <utility>

namespace qb::core {
namespace {

// The count must follow the rows: one row too many does not compile, while one too few leaves an
// empty pair that the search still visits.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> k_messages{{
    {lan_code::k_unsupported_platform,
     "此平台的原生局域网候选暂不可用或尚未启用；真实设备尚未验收"},
    {lan_code::k_foreground_required, "请在 Quillbrook 主窗口前台操作"},
    {lan_code::k_invalid_address, "请输入同一局域网的 RFC1918 IPv4 地址，可附端口"},
    {lan_code::k_network_unavailable, "未找到可用的本地 IPv4 网络接口"},
    {lan_code::k_network_changed, "网络已变化，请重新发现设备"},
    {lan_code::k_local_network_denied, "系统拒绝本地网络访问，请检查应用权限"},
    {lan_code::k_busy, "已有发现会话，请先取消"},
    {lan_code::k_invalid_operation, "发现会话无效或已过期，请重新发现"},
    {lan_code::k_invalid_ticket, "设备票据无效、已使用或已过期，请重新发现"},
    {lan_code::k_cancelled, "本地网络操作已取消"},
    {lan_code::k_timeout, "本地网络操作超时；未自动重试"},
    {lan_code::k_invalid_capabilities, "设备能力响应无效或超出大小限制"},
    {lan_code::k_http_rejected, "能力读取失败；重定向与非成功响应已拒绝"},
}};

constexpr std::string_view k_generic_message = "本地设备操作失败；未自动重试";

}  // namespace

LanError lan_error_for_code(std::string_view code) {
    for (const auto& [known, message] : k_messages) {
        if (known == code) {
            return LanError{std::string(code), std::string(message)};
        }
    }
    // An unknown code is kept as it came; only its message is generic.
    return LanError{std::string(code), std::string(k_generic_message)};
}

webhost::Json to_json(const LanError& error) {
    // Json keeps its keys sorted: "code" before "message".
    return webhost::Json{{"code", error.code}, {"message", error.message}};
}

}  // namespace qb::core
