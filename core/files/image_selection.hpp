// Homework photographs: the system open window picks up to 20 images, which are read into memory,
// recognised by their first bytes, named safely and handed to the page one ticket each; each
// ticket is then read once, and reading the last one ends the operation. The page never sees a
// path.
#pragma once

#include <asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/secure.hpp"
#include "core/files/native_files.hpp"

namespace qb::core {

inline constexpr std::size_t k_max_images = 20;
inline constexpr std::size_t k_max_image_bytes = 20'971'520;
inline constexpr std::size_t k_max_batch_bytes = 104'857'600;

struct ImageType {
    std::string_view mime;
    std::string_view extension;
};

// PNG, JPEG or WebP by content; the file's name plays no part.
std::optional<ImageType> recognise_image(std::span<const std::byte> bytes);

// Runs as a task. Unless it ends with "selected", it ends the operation.
asio::awaitable<Result<ImageSelection>> native_pick_images(
    std::shared_ptr<const webhost::Window> window, std::shared_ptr<NativeFileBroker> state,
    std::string operation_id, std::string generation);

// Answered inline: the image's bytes, handed over once.
Result<SecureBytes> native_read_selected_image(const webhost::Window& window,
                                               NativeFileBroker& broker,
                                               std::string_view operation_id,
                                               std::string_view generation,
                                               std::string_view ticket);

}  // namespace qb::core
