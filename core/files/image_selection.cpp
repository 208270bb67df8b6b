/*
 * Lets the user pick images, keeps their bytes in the broker and hands each image out once. A pick
 * claims the operation, waits for the window, reads the files into memory, then checks them and
 * stores them under new tickets, which moves the operation from Claimed to ImagesSelected. Reads
 * then take images out by ticket until none is left and the operation is removed. The pick does
 * not hold the lock across the window or the file work, so it asks after these slow steps whether
 * the operation still stands.
 */
#include "core/files/image_selection.hpp"

#include <cstring>
#include <filesystem>

#include "core/common/utf8.hpp"
#include "core/common/uuid.hpp"
#include "core/files/dialog_wait.hpp"
#include "core/files/file_names.hpp"
#include "core/files/file_texts.hpp"
#include "core/files/file_window_guard.hpp"
#include "platform/image_files.hpp"
#include "platform/sha256.hpp"

namespace qb::core {
namespace {

// `at` is the offset of the comparison. The size test comes first, so memcmp stays inside `bytes`.
bool starts_with(std::span<const std::byte> bytes, std::string_view prefix, std::size_t at = 0) {
    return bytes.size() >= at + prefix.size()
           && std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

const char* image_read_text(platform::ImageReadProblem problem) {
    using Problem = platform::ImageReadProblem;
    switch (problem) {
        case Problem::SymbolicLink:
            return file_text::k_image_is_link;
        case Problem::Unreadable:
            return file_text::k_image_unreadable;
        case Problem::NoMetadata:
            return file_text::k_image_no_metadata;
        case Problem::NotRegular:
            return file_text::k_image_not_regular;
        case Problem::ReadFailed:
            return file_text::k_image_read_failed;
        case Problem::TooLarge:
            return file_text::k_image_too_large;
    }
    // Reached only by a value outside the listed problems; it gets the general read failure.
    return file_text::k_image_read_failed;
}

struct PickedImage {
    std::optional<std::string> stem;  // nothing: no usable file name
    SecureBytes bytes;
};

// A successful result with nothing selected, not an error. A cancel seen while the window is open
// fails with a text instead.
ImageSelection cancelled(const OperationHandle& handle) {
    return ImageSelection{false, handle.operation_id(), {}};
}

// Whether the operation is still this one, under the lock.
Result<bool> still_matches(NativeFileBroker& broker, const OperationHandle& handle) {
    QB_TRY_ASSIGN(FileBrokerLock locked, lock_file_broker(broker));
    return file_operation_matches(*locked, handle);
}

// Nothing when the name is not UTF-8, which lets safe_image_name use its fallback. The stem is
// copied because the view points into a local string.
std::optional<std::string> stem_of(const std::string& path) {
    const std::string file_name = std::filesystem::path(path).filename().string();
    const auto stem = file_stem(file_name);
    if (!stem || !is_valid_utf8(*stem)) {
        return std::nullopt;
    }
    return std::string(*stem);
}

// Every entry read into memory, without the lock. Nothing when the operation ended
// meanwhile.
Result<std::optional<std::vector<PickedImage>>> read_entries(
    NativeFileBroker& broker, const OperationHandle& handle,
    const std::vector<platform::DialogLocation>& entries) {
    std::vector<PickedImage> picked;
    std::uint64_t total = 0;
    for (const auto& entry : entries) {
        // Asked before each file, so a cancel stops the batch at the next file and not after the
        // last one.
        QB_TRY_ASSIGN(const bool current, still_matches(broker, handle));
        if (!current) {
            return std::optional<std::vector<PickedImage>>();
        }
        std::optional<std::string> path;
        // The window may give a plain path or a file URL; both become a path before reading.
        if (entry.kind == platform::DialogLocation::Kind::Path) {
            path = entry.text;
        } else {
            path = platform::path_from_file_url(entry.text);
        }
        if (!path) {
            return fail(file_text::k_image_unreadable);
        }
        auto bytes = platform::read_picked_image(*path, k_max_image_bytes);
        if (!bytes) {
            return fail(image_read_text(bytes.error()));
        }
        total += bytes->size();
        // Summed as the files come in, so an oversized batch stops early and the remaining files
        // are not read. A batch of exactly the limit passes.
        if (total > k_max_batch_bytes) {
            return fail(file_text::k_batch_too_large);
        }
        picked.push_back(PickedImage{stem_of(*path), std::move(bytes).value()});
    }
    return std::optional<std::vector<PickedImage>>(std::move(picked));
}

// The checked images become the operation's table. The lock is held for the checks of
// the operation and for storing the table, not while the images are checked and digested.
Result<ImageSelection> store_images(NativeFileBroker& broker, const OperationHandle& handle,
                                    std::vector<PickedImage> picked,
                                    FileOperationEndGuard& end_guard) {
    // A first look, to spare checking and digesting images for an operation that has already
    // ended. It does not replace the check under the lock below.
    QB_TRY_ASSIGN(const bool current,
                  file_operation_still_claimed(broker, handle, file_text::k_image_stage_invalid));
    if (!current) {
        return cancelled(handle);
    }
    // A window that answered with no locations ends here, since read_entries accepts an empty
    // list.
    if (picked.empty() || picked.size() > k_max_images) {
        return fail(file_text::k_image_count_invalid);
    }
    ImageSelection selection{true, handle.operation_id(), {}};
    std::map<std::string, SelectedImage> table;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < picked.size(); ++i) {
        PickedImage& image = picked[i];
        if (image.bytes.empty() || image.bytes.size() > k_max_image_bytes) {
            return fail(file_text::k_image_empty_or_too_large);
        }
        total += image.bytes.size();
        if (total > k_max_batch_bytes) {
            return fail(file_text::k_batch_too_large);
        }
        // The type comes from the content, not the file name. One unrecognised image fails the
        // whole batch.
        const auto type = recognise_image(image.bytes);
        if (!type) {
            return fail(file_text::k_image_type_unsupported);
        }
        ImageMetadata metadata;
        metadata.ticket = new_ticket();
        // `i + 1` because positions start at 1. The extension follows the recognised type:
        // "scan.png" with JPEG content becomes "scan.jpg".
        metadata.name = safe_image_name(image.stem, i + 1, type->extension);
        metadata.mime = std::string(type->mime);
        metadata.byte_length = image.bytes.size();
        metadata.sha256 = platform::to_hex(platform::sha256(image.bytes));
        selection.files.push_back(metadata);
        // Copied first, because building the SelectedImage moves `metadata` away before emplace
        // makes the key, which would then be read from a moved-from string.
        std::string ticket = metadata.ticket;
        table.emplace(std::move(ticket),
                      SelectedImage{std::move(metadata), std::move(image.bytes)});
    }
    QB_TRY_ASSIGN(FileBrokerLock locked, lock_file_broker(broker));
    FileBrokerState& state = *locked;
    // The operation may have ended while the images were digested. This check and the storing
    // share one lock, so no cancel can slip in between.
    if (!file_operation_at_stage(state, handle, FileStage::Claimed)) {
        return cancelled(handle);
    }
    state.current->images = std::move(table);
    state.current->stage = FileStage::ImagesSelected;
    // Disarmed only once the table and the stage are set; otherwise the guard would end the
    // operation on return and the tickets would be useless. All earlier returns leave it armed.
    end_guard.disarm();
    return selection;
}

}  // namespace

std::optional<ImageType> recognise_image(std::span<const std::byte> bytes) {
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) {
        return ImageType{"image/png", "png"};
    }
    if (starts_with(bytes, "\xFF\xD8\xFF")) {
        return ImageType{"image/jpeg", "jpg"};
    }
    // Bytes 4 to 7 hold the RIFF length and are skipped. "RIFF" alone is not enough, as WAV and
    // AVI files start with it too.
    if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) {
        return ImageType{"image/webp", "webp"};
    }
    return std::nullopt;
}

// The parameters are owned, not views or references, because the coroutine is suspended while the
// window is open and the caller's objects may be gone by then.
asio::awaitable<Result<ImageSelection>> native_pick_images(
    std::shared_ptr<const webhost::Window> window, std::shared_ptr<NativeFileBroker> state,
    std::string operation_id, std::string generation) {
    QB_CO_TRY(ensure_files_main_window(*window));
    QB_CO_TRY_ASSIGN(const OperationHandle handle,
                     claim_file_operation(*state, operation_id, generation));
    // Created after the claim, so a call whose claim is refused does not end an operation that it
    // does not hold.
    FileOperationEndGuard end_guard(*state, handle);

    platform::FileDialogRequest request;
    request.mode = platform::DialogMode::OpenFiles;
    request.parent_label = window->label();
    request.title = file_text::k_image_dialog_title;
    request.filter_name = file_text::k_image_filter_name;
    request.extensions = {"png", "jpg", "jpeg", "webp"};
    DialogWait waited = co_await show_dialog_and_wait(state->dialogs(), std::move(request), handle);

    QB_CO_TRY(check_dialog_wait(waited, handle));
    if (waited.answer.cancelled) {
        co_return cancelled(handle);
    }
    QB_CO_TRY_ASSIGN(const bool current, still_matches(*state, handle));
    if (!current) {
        co_return cancelled(handle);
    }
    // Refused before reading, so no file of too large a pick is loaded.
    if (waited.answer.locations.size() > k_max_images) {
        co_return fail(file_text::k_too_many_images);
    }
    QB_CO_TRY_ASSIGN(auto picked, read_entries(*state, handle, waited.answer.locations));
    if (!picked) {
        co_return cancelled(handle);
    }
    // The guard goes along by reference because only store_images knows when the operation is to
    // live on.
    co_return store_images(*state, handle, std::move(*picked), end_guard);
}

Result<SecureBytes> native_read_selected_image(const webhost::Window& window,
                                               NativeFileBroker& broker,
                                               std::string_view operation_id,
                                               std::string_view generation,
                                               std::string_view ticket) {
    QB_TRY(ensure_files_main_window(window));
    // Held to the end of the function: finding, taking and erasing are one step, so two calls with
    // the same ticket cannot both get the bytes.
    QB_TRY_ASSIGN(FileBrokerLock locked, lock_file_broker(broker));
    FileBrokerState& state = *locked;
    // Must succeed before `state.current` is used below.
    QB_TRY(check_file_operation_stage(state, operation_id, generation, FileStage::ImagesSelected,
                                      file_text::k_image_operation_cancelled));
    auto& images = state.current->images;
    const auto found = images.find(std::string(ticket));
    if (found == images.end()) {
        return fail(file_text::k_image_ticket_invalid);
    }
    // Moved out before the erase, which destroys the table's entry.
    SecureBytes bytes = std::move(found->second.bytes);
    images.erase(found);
    if (images.empty()) {
        // The last read ends the operation. `images` refers into it and must not be touched
        // afterwards, while `bytes` is already held locally.
        remove_file_operation(state);
    }
    return bytes;
}

}  // namespace qb::core
