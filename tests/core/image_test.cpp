// Picking and reading images through the command bridge, with real files: recognised by their
// content, refused when they are not plain image files of the right size, each ticket read once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/sha256.hpp"
#include "tests/core/core_test_support.hpp"

namespace qb {
namespace {

using namespace std::chrono_literals;
using platform::ScriptedFileDialogs;
using testing::FileBrokerApp;
using testing::TempDir;
using webhost::Json;

// Both commands take an operation id and a generation. The read command also takes one of the
// tickets that the pick handed out.
constexpr const char* k_pick = "native_pick_images";
constexpr const char* k_read = "native_read_selected_image";

// Only the eight signature bytes matter to these tests; the rest is filler. The lower bound of 8
// keeps the signature whole even for a smaller request, so png(3) still gives 8 bytes.
std::string png(std::size_t size = 64) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.resize(std::max<std::size_t>(size, 8), 'p');
    return bytes;
}
std::string jpeg(std::size_t size = 64) {
    std::string bytes = "\xFF\xD8\xFF\xE0";
    bytes.resize(size, 'j');
    return bytes;
}
// The explicit length 12 is needed because the literal holds NUL bytes. Built from a plain C
// string it would stop after "RIFF\x10", 5 bytes, and lose the WEBP mark.
std::string webp(std::size_t size = 64) {
    std::string bytes("RIFF\x10\x00\x00\x00WEBP", 12);
    bytes.resize(size, 'w');
    return bytes;
}
// The first literal ends right after \x18 on purpose: a hex escape takes every hex digit that
// follows, so an "f" joined to it would become part of the escape. The length is 4 + 8 + 4 = 16
// and keeps the leading NUL bytes.
std::string heic() {
    return std::string(
        "\x00\x00\x00\x18"
        "ftypheic"
        "rest",
        16);
}

Json key(const FileBrokerApp::Begun& begun) {
    return {{"operationId", begun.operation_id}, {"generation", begun.generation}};
}

Json read_args(const FileBrokerApp::Begun& begun, const std::string& ticket) {
    Json args = key(begun);
    args["ticket"] = ticket;
    return args;
}

// Picks `paths` in a fresh operation; the reply.
FileBrokerApp::Reply pick(FileBrokerApp& app, const FileBrokerApp::Begun& begun,
                          const std::vector<std::string>& paths) {
    // The answer has to be queued before the call, since the call returns only when the pick has
    // ended.
    app.dialogs().push(ScriptedFileDialogs::choose_paths(paths));
    return app.call(k_pick, key(begun));
}

// Reads the broker's state under its lock, so the answer is not torn by a command running on
// another thread. A lock that cannot be had also reads as false.
bool operation_is_current(FileBrokerApp& app) {
    auto locked = app.broker().state().lock();
    return locked && (*locked)->current.has_value();
}

TEST(Images, recognised_by_content_named_safely_and_read_once_each) {
    TempDir dir;
    const std::string png_bytes = png(300);
    const std::string jpeg_bytes = jpeg(200);
    const std::string webp_bytes = webp(100);
    testing::write_file(dir.file("photo.jpg"), png_bytes);  // a PNG by content
    testing::write_file(dir.file("作业.jpeg"), jpeg_bytes);
    // A stem of question marks leaves nothing usable, so a name made from the file's place in the
    // selection is expected instead: third file, "Quillbrook-3".
    testing::write_file(dir.file("???.webp"), webp_bytes);
    FileBrokerApp app;
    const auto begun = app.begin();
    const auto reply =
        pick(app, begun, {dir.file("photo.jpg"), dir.file("作业.jpeg"), dir.file("???.webp")});
    ASSERT_TRUE(reply.ok()) << reply.body;
    const Json selection = reply.json();
    EXPECT_EQ(selection["status"], "selected");
    EXPECT_EQ(selection["operationId"], begun.operation_id);
    // An assertion rather than an expectation, because the loop and the reads below index all
    // three entries.
    ASSERT_EQ(selection["files"].size(), 3U);
    // The extension follows the content, not the chosen name: photo.jpg holds a PNG and becomes
    // photo.png, while .jpeg is written as .jpg.
    const struct {
        const char* name;
        const char* mime;
        const std::string* bytes;
    } expected[] = {{"photo.png", "image/png", &png_bytes},
                    {"作业.jpg", "image/jpeg", &jpeg_bytes},
                    {"Quillbrook-3.webp", "image/webp", &webp_bytes}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        const Json& file = selection["files"][i];
        EXPECT_EQ(file["name"], expected[i].name);
        EXPECT_EQ(file["mime"], expected[i].mime);
        EXPECT_EQ(file["byteLength"], expected[i].bytes->size());
        EXPECT_EQ(file["sha256"], platform::to_hex(platform::sha256(std::as_bytes(std::span(
                                      expected[i].bytes->data(), expected[i].bytes->size())))));
    }
    // Declared field order, as the page reads it.
    const std::string first_file = reply.body.substr(reply.body.find("[{") + 1);
    EXPECT_LT(first_file.find("\"ticket\""), first_file.find("\"name\""));
    EXPECT_LT(first_file.find("\"name\""), first_file.find("\"mime\""));
    EXPECT_LT(first_file.find("\"mime\""), first_file.find("\"byteLength\""));
    EXPECT_LT(first_file.find("\"byteLength\""), first_file.find("\"sha256\""));
    EXPECT_TRUE(reply.body.starts_with(R"({"status":"selected","operationId":")"));
    const auto request = app.dialogs().requests().front();
    EXPECT_EQ(request.title, "选择 Quillbrook 作业图片（最多 20 页）");
    EXPECT_EQ(request.filter_name, "Images");
    EXPECT_EQ(request.extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp"}));

    const std::string first = selection["files"][0]["ticket"];
    const auto bytes = app.call(k_read, read_args(begun, first));
    ASSERT_TRUE(bytes.ok()) << bytes.status << " " << bytes.body;
    EXPECT_EQ(bytes.content_type, "application/octet-stream");
    EXPECT_EQ(bytes.body, png_bytes);
    // A second read of the same ticket is refused but does not end the operation, as the read of
    // the second file right after it shows.
    EXPECT_EQ(app.call(k_read, read_args(begun, first)).error_text(), "图片票据无效或已读取");
    ASSERT_TRUE(app.call(k_read, read_args(begun, selection["files"][1]["ticket"])).ok());
    EXPECT_TRUE(operation_is_current(app));
    // Reading the last open ticket ends the operation: it is still current after two of three
    // reads and gone after the third.
    const auto last = app.call(k_read, read_args(begun, selection["files"][2]["ticket"]));
    EXPECT_EQ(last.body, webp_bytes);
    EXPECT_FALSE(operation_is_current(app));
    // The same spent ticket now gets the operation's text instead of the ticket's, so the
    // operation is checked before the ticket.
    EXPECT_EQ(app.call(k_read, read_args(begun, first)).error_text(),
              "文件操作已取消、过期或不属于当前代际");
}

TEST(Images, what_is_not_a_plain_image_of_the_right_size_is_refused) {
    TempDir dir;
    testing::write_file(dir.file("ok.png"), png());
    testing::write_file(dir.file("photo.jpg"), heic());
    testing::write_file(dir.file("notes.png"), "just text");
    testing::write_file(dir.file("empty.png"), "");
    // 20 MiB is 20 × 1,048,576 = 20,971,520 bytes. The two files sit on either side of the limit:
    // one byte above it, and exactly on it, which is accepted.
    testing::write_file(dir.file("huge.png"), png(20'971'521));
    testing::write_file(dir.file("largest.png"), png(20'971'520));
    // The link leads to a good image, so its refusal can only come from being a link, not from its
    // content.
    std::filesystem::create_symlink(dir.file("ok.png"), dir.file("link.png"));
    std::filesystem::create_directory(dir.path() / "folder.png");
    // Opening a pipe for reading normally blocks until a writer comes, and none does here. A pick
    // that opened it like a plain file would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    struct Case {
        const char* label;
        std::vector<platform::DialogLocation> chosen;
        const char* error;  // nullptr: selected
    };
    using Kind = platform::DialogLocation::Kind;
    const auto at = [&](const char* name) {
        return platform::DialogLocation{Kind::Path, dir.file(name)};
    };
    // One bad file refuses the whole batch, as ok.png beside the HEIC shows. File URLs pass
    // through the same link check as paths, and the 21 entries name one file, so the page limit
    // counts entries and not distinct files.
    const Case cases[] = {
        {"heic named jpg",
         {at("ok.png"), at("photo.jpg")},
         "仅支持真实 JPEG、PNG、WebP 图片；HEIC 请先转换"},
        {"text", {at("notes.png")}, "仅支持真实 JPEG、PNG、WebP 图片；HEIC 请先转换"},
        {"empty file", {at("empty.png")}, "单张图片为空或超过 20 MiB"},
        {"above 20 MiB", {at("huge.png")}, "单张图片超过 20 MiB"},
        {"exactly 20 MiB", {at("largest.png")}, nullptr},
        {"symbolic link", {at("link.png")}, "不读取符号链接图片，请选择原始文件"},
        {"folder", {at("folder.png")}, "所选目标不是普通图片文件"},
        {"pipe", {at("pipe.png")}, "所选目标不是普通图片文件"},
        {"missing", {at("gone.png")}, "所选图片不可读取或权限已撤销"},
        {"file URL", {{Kind::Url, "file://" + dir.file("ok.png")}}, nullptr},
        {"file URL to a link",
         {{Kind::Url, "file://" + dir.file("link.png")}},
         "不读取符号链接图片，请选择原始文件"},
        {"remote URL", {{Kind::Url, "https://example.com/a.png"}}, "所选图片不可读取或权限已撤销"},
        {"no files", {}, "请选择 1–20 页图片"},
        {"21 files", std::vector<platform::DialogLocation>(21, at("ok.png")),
         "单批最多 20 页，请重新选择"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A refused pick ends its operation, so each case gets its own application. The folder can
        // be shared because picking only reads it.
        FileBrokerApp app;
        const auto begun = app.begin();
        app.dialogs().push(ScriptedFileDialogs::choose(c.chosen));
        const auto reply = app.call(k_pick, key(begun));
        if (c.error == nullptr) {
            EXPECT_TRUE(reply.ok()) << reply.body;
            // A successful pick leaves the operation current, since its tickets are still to be
            // read.
            EXPECT_TRUE(operation_is_current(app));
        } else {
            EXPECT_EQ(reply.error_text(), c.error);
            EXPECT_FALSE(operation_is_current(app));
        }
    }
}

TEST(Images, a_batch_above_100_mib_is_refused) {
    TempDir dir;
    // 18 MiB is under the limit for one image, so only the sum can fail: 6 × 18 = 108 MiB, where
    // five pages would make 90. The same path chosen six times counts six times.
    testing::write_file(dir.file("page.jpg"), jpeg(18U << 20U));
    FileBrokerApp app;
    const auto begun = app.begin();
    const std::vector<std::string> six(6, dir.file("page.jpg"));
    EXPECT_EQ(pick(app, begun, six).error_text(), "整批图片超过 100 MiB");
    EXPECT_FALSE(operation_is_current(app));
}

TEST(Images, reading_before_the_selection_finds_no_images) {
    FileBrokerApp app;
    const auto begun = app.begin();
    // A well-formed ticket and a malformed one get the same text, because without a selection
    // there is nothing to compare either with. A generation that does not match is reported first,
    // as an operation that is not current.
    EXPECT_EQ(app.call(k_read, read_args(begun, testing::new_operation_id())).error_text(),
              "图片操作已取消或过期");
    EXPECT_EQ(app.call(k_read, read_args(begun, "x")).error_text(), "图片操作已取消或过期");
    auto stale = read_args(begun, "x");
    stale["generation"] = "9";
    EXPECT_EQ(app.call(k_read, stale).error_text(), "文件操作已取消、过期或不属于当前代际");
    EXPECT_TRUE(operation_is_current(app));  // a failed read leaves the operation as it was
}

TEST(Images, the_user_cancelling_the_window_ends_the_operation) {
    FileBrokerApp app;
    const auto begun = app.begin();
    app.dialogs().push(ScriptedFileDialogs::user_cancels());
    // Closing the window is a normal answer, not an error: the body has its own status and an
    // empty list.
    EXPECT_EQ(app.call(k_pick, key(begun)).body,
              R"({"status":"cancelled","operationId":")" + begun.operation_id + R"(","files":[]})");
    EXPECT_FALSE(operation_is_current(app));
}

TEST(Images, cancelling_during_the_window_ends_the_pick) {
    FileBrokerApp app;
    const auto begun = app.begin();
    app.dialogs().push(ScriptedFileDialogs::hold());
    // The call blocks while the window is held open, so it runs on a second thread and leaves this
    // one free to cancel.
    auto picked = std::async(std::launch::async, [&] { return app.call(k_pick, key(begun)); });
    // Without this wait the cancel could arrive before the window exists, and the test would not
    // cover closing an open one.
    ASSERT_TRUE(app.dialogs().wait_until_shown(1, 10s));
    EXPECT_EQ(app.call("native_cancel_file_operation", key(begun)).body, "true");
    EXPECT_EQ(picked.get().error_text(), "文件选择已取消");
    EXPECT_EQ(app.dialogs().closed_while_open(), 1U);
}

TEST(Images, the_long_stem_of_a_name_keeps_its_first_64_characters) {
    TempDir dir;
    const std::string stem(80, 'n');
    testing::write_file(dir.file(stem + ".png"), png());
    FileBrokerApp app;
    const auto begun = app.begin();
    const auto reply = pick(app, begun, {dir.file(stem + ".png")});
    ASSERT_TRUE(reply.ok()) << reply.body;
    // The limit applies to the stem alone. The extension is added after the cut, so 80 letters
    // become 64 and the whole name has 68 characters.
    EXPECT_EQ(reply.json()["files"][0]["name"], std::string(64, 'n') + ".png");
}

}  // namespace
}  // namespace qb
