// Every text that the file broker gives the page, in one place, but for the document check's
// (core/common/document_content.hpp). The page shows them as they are.
#pragma once

namespace qb::core::file_text {

// Window guard and broker lock.
inline constexpr const char* k_not_main_window = "仅 Quillbrook 主窗口可执行文件操作";
inline constexpr const char* k_state_unavailable = "文件操作状态不可用，请重新启动应用";

// Operation ids, generations and keys.
inline constexpr const char* k_invalid_operation_id = "操作标识无效";
inline constexpr const char* k_operation_in_progress = "已有系统文件操作正在进行，请先完成或取消";
inline constexpr const char* k_operation_id_reused = "旧操作标识不可重复使用";
inline constexpr const char* k_generations_exhausted = "操作代际已耗尽，请重启应用";
inline constexpr const char* k_invalid_generation = "操作代际无效";
// One text for three causes (cancelled, expired, another generation), so the page cannot tell them
// apart by it.
inline constexpr const char* k_key_mismatch = "文件操作已取消、过期或不属于当前代际";
inline constexpr const char* k_already_claimed = "文件操作已经领取，不能重复打开系统窗口";

// The system file windows.
inline constexpr const char* k_save_dialog_title = "保存 Quillbrook 文件（请选择新文件名）";
// The 20 is written out here and in the count texts below, apart from Capabilities::k_max_pages;
// they have to change together.
inline constexpr const char* k_image_dialog_title = "选择 Quillbrook 作业图片（最多 20 页）";
inline constexpr const char* k_image_filter_name = "Images";
inline constexpr const char* k_selection_cancelled = "文件选择已取消";
inline constexpr const char* k_selection_expired = "文件选择已过期";
// For an operation found dead after the window's wait had ended otherwise. The cause is not known
// at that point, so the text names both.
inline constexpr const char* k_selection_cancelled_or_expired = "文件选择已取消或过期";
// Not for a dismissed window: that counts as an answer, with its `cancelled` flag set.
inline constexpr const char* k_dialog_no_answer = "系统文件窗口未返回结果";

// Save targets.
inline constexpr const char* k_invalid_save_name = "保存文件名无效；请选择普通 PDF/CSV 文件名";
inline constexpr const char* k_target_not_local = "保存目标不是本地文件";
inline constexpr const char* k_save_stage_invalid = "保存选择阶段无效";
inline constexpr const char* k_chosen_name_invalid = "所选文件名无效";
inline constexpr const char* k_target_exists = "目标已存在；请选择新文件名，应用不会覆盖已有文件";
inline constexpr const char* k_folder_invalid = "目标文件夹无效";
inline constexpr const char* k_folder_inaccessible = "目标文件夹不可访问";
inline constexpr const char* k_not_a_folder = "目标不是文件夹";

// Committed saves.
inline constexpr const char* k_save_cancelled = "保存操作已取消或过期";
inline constexpr const char* k_save_ticket_invalid = "保存票据无效或已使用";
inline constexpr const char* k_folder_changed = "目标文件夹已变化，请重新选择";
inline constexpr const char* k_target_created_meanwhile = "目标已存在或被其他操作创建；未覆盖文件";
// Says that no writing has begun, so it is true only before the temporary file is created.
inline constexpr const char* k_cancelled_before_write = "保存操作已取消或过期，未开始文件写入";
inline constexpr const char* k_temp_file_failed = "无法创建临时保存文件";
inline constexpr const char* k_write_failed = "写入失败，未保存完整文件";
inline constexpr const char* k_sync_failed = "文件同步失败，未确认保存";
// Says that no file stands under the chosen name, so it is true only before the rename, even if a
// temporary file was already written.
inline constexpr const char* k_cancelled_before_rename = "保存操作已取消或过期，未创建正式文件";
inline constexpr const char* k_rename_failed = "目标已存在或保存失败，未覆盖已有文件";
// This text and the next belong after the rename. A file may then exist under the chosen name, so
// they ask the user to check the location and do not deny that anything was saved.
inline constexpr const char* k_read_back_failed = "文件可能已写入但回读失败，请核对所选位置";
inline constexpr const char* k_verify_failed = "文件可能已写入但校验失败，请核对所选位置";

// Images.
inline constexpr const char* k_image_type_unsupported =
    "仅支持真实 JPEG、PNG、WebP 图片；HEIC 请先转换";
// Given right after the window's answer, before any file is read.
inline constexpr const char* k_too_many_images = "单批最多 20 页，请重新选择";
inline constexpr const char* k_image_is_link = "不读取符号链接图片，请选择原始文件";
// Also given when a picked file URL cannot be turned into a path.
inline constexpr const char* k_image_unreadable = "所选图片不可读取或权限已撤销";
inline constexpr const char* k_image_no_metadata = "图片元数据不可读取";
inline constexpr const char* k_image_not_regular = "所选目标不是普通图片文件";
inline constexpr const char* k_image_read_failed = "读取图片失败";
inline constexpr const char* k_image_too_large = "单张图片超过 20 MiB";
// Given both while the files are read and when the images are stored, as each step keeps its own
// sum.
inline constexpr const char* k_batch_too_large = "整批图片超过 100 MiB";
inline constexpr const char* k_image_stage_invalid = "图片选择阶段无效";
// Covers the empty pick too, which the text for too many images does not.
inline constexpr const char* k_image_count_invalid = "请选择 1–20 页图片";
inline constexpr const char* k_image_empty_or_too_large = "单张图片为空或超过 20 MiB";
inline constexpr const char* k_image_operation_cancelled = "图片操作已取消或过期";
// A ticket works for one read. Using it again while other images remain gives this text.
inline constexpr const char* k_image_ticket_invalid = "图片票据无效或已读取";

// Capabilities.
inline constexpr const char* k_limitation_selection =
    "仅用户明确选择的文件/保存目标；JPEG/PNG/WebP，不支持相机、HEIC 转换或系统分享";
// Sent with the capabilities as the second limitation, not as a failure.
inline constexpr const char* k_limitation_new_files =
    "保存仅创建新文件，不覆盖已有文件；实际设备权限与硬件仍需验收";

}  // namespace qb::core::file_text
