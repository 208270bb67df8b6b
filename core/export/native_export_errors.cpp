#include "core/export/native_export_errors.hpp"

#include <array>

namespace qb::core {
namespace {

struct CodeTexts {
    std::string_view name;
    std::string_view export_text;
    std::string_view share_text;
};

// Indexed by the code's value.
constexpr std::array<CodeTexts, 7> k_codes{{
    {"unsupported", "当前设备的受保护文件导出尚未启用", "当前设备的系统分享候选尚未启用"},
    {"invalidRequest", "导出操作无效或已失效", "本次分享参数无效或会话已失效"},
    {"busy", "导出操作仍在处理中，请稍后核对状态", "原文件或分享操作仍在处理中；没有新增分享"},
    {"expired", "本次导出已过期，请核对文件是否已经导出",
     "本次分享已过期；不表示外部应用没有收到数据"},
    {"cancelled", "本地导出操作已取消；不撤回可能已导出的文件",
     "已停止本地分享；不撤回可能已交付的数据"},
    {"invalidResponse", "无法验证系统导出回执，请核对文件",
     "无法核验系统分享回执；可能已交付的数据不能撤回"},
    {"unavailable", "系统导出服务当前不可用", "系统分享服务当前不可用"},
}};

const CodeTexts& texts(ExportCode code) {
    return k_codes.at(static_cast<std::size_t>(code));
}

}  // namespace

std::string_view export_code_name(ExportCode code) {
    return texts(code).name;
}

std::string_view export_message(ExportCode code) {
    return texts(code).export_text;
}

std::string_view share_message(ExportCode code) {
    return texts(code).share_text;
}

webhost::Json to_json(const ExportError& error) {
    // A plain JSON object keeps its keys sorted.
    webhost::Json json = webhost::Json::object();
    json["code"] = export_code_name(error.code);
    json["message"] = export_message(error.code);
    json["mayHaveExported"] = error.may_have_exported;
    return json;
}

ExportError export_error_for_wait_failure(WaitFailure failure) {
    switch (failure) {
        case WaitFailure::Busy:
            return export_error(ExportCode::Busy);
        case WaitFailure::Cancelled:
            return export_error(ExportCode::Cancelled);
        case WaitFailure::Expired:
            return export_error(ExportCode::Expired);
        case WaitFailure::Unavailable:
            break;
    }
    return export_error(ExportCode::Unavailable);
}

webhost::Json to_json(const ShareError& error) {
    webhost::Json json = webhost::Json::object();
    json["version"] = version_number(RecordVersion::Share);
    json["family"] = "share";
    json["code"] = export_code_name(error.code);
    json["message"] = share_message(error.code);
    json["operationId"] =
        error.key ? webhost::Json(canonical_uuid(error.key->operation_id)) : webhost::Json(nullptr);
    json["generation"] =
        error.key ? webhost::Json(canonical_uuid(error.key->generation)) : webhost::Json(nullptr);
    json["mayHaveShared"] = error.may_have_shared;
    return json;
}

}  // namespace qb::core
