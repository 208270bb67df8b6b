// The GTK file dialogs in a real window (run under Xvfb): shown from the main loop next to the
// window whose label they name, GTK's own overwrite question off, the chosen file answered once,
// and closed from outside without an answer.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>

#include "platform/file_dialogs.hpp"

namespace qb::platform {
namespace {

// Runs the main loop until `done` holds or the time is up.
bool spin_until(const std::function<bool()>& done, int milliseconds = 10000) {
    // The monotonic clock counts microseconds, so 10000 ms become 10000000. The cast comes before
    // the multiplication to do it in 64 bits.
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(milliseconds) * 1000;
    while (!done() && g_get_monotonic_time() < end) {
        // FALSE keeps the iteration from blocking when no event is pending, otherwise the time
        // limit might never be looked at. The short sleep keeps the loop from using a whole core.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    // The condition is asked once more, so one that came true in the last iteration still counts.
    // With a condition that is always false, the function just runs the main loop for the given
    // time.
    return done();
}

// Finds the dialog through GTK's own list of toplevels, as the session does not hand out its
// widget. Hidden dialogs are skipped, and null means none is on screen.
GtkFileChooserDialog* shown_dialog() {
    GtkFileChooserDialog* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data)
            && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            found = GTK_FILE_CHOOSER_DIALOG(item->data);
        }
    }
    // The caller owns the list but not the windows in it, so only the list is freed.
    g_list_free(toplevels);
    return found;
}

// Records what the reply callback receives. The count reveals a second call, and an empty `last`
// after a call means the dialog ended without an answer, which differs from an answer marked as
// cancelled.
struct Answers {
    int count = 0;
    std::optional<DialogAnswer> last;
    DialogReply reply() {
        // The callback keeps a pointer to this object, so it has to outlive the dialog. The tests
        // declare it before the session for that reason.
        return DialogReply([this](std::optional<DialogAnswer> answer) {
            ++count;
            last = std::move(answer);
        });
    }
};

class GtkDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a display no widget can be created. A fatal failure here makes googletest skip
        // the test body.
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* child = gtk_label_new("page");
        // The window system marks the web view of each window so; a label stands in for it.
        g_object_set_data_full(G_OBJECT(child), "qb-window-label", g_strdup("main"), g_free);
        gtk_container_add(GTK_CONTAINER(m_window), child);
        gtk_widget_show_all(m_window);
        m_folder =
            std::filesystem::temp_directory_path() / ("qb-dialogs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        gtk_widget_destroy(m_window);
        // Gives GTK a moment to work off what the destroyed window left in the main loop before
        // the folder goes and the next test opens its own window.
        spin_until([] { return false; }, 50);
        std::filesystem::remove_all(m_folder);
    }

    GtkWidget* m_window = nullptr;
    std::filesystem::path m_folder;
};

TEST_F(GtkDialogs, a_save_dialog_answers_the_chosen_path_once) {
    Answers answers;
    FileDialogRequest request;
    request.mode = DialogMode::SaveFile;
    request.parent_label = "main";
    request.title = "保存 Quillbrook 文件（请选择新文件名）";
    request.suggested_name = "report.pdf";
    request.filter_name = "pdf";
    request.extensions = {"pdf"};
    DialogSession session = system_file_dialogs()->show(request, answers.reply());
    // The dialog appears only once the main loop runs, so it cannot be looked up right after
    // show() returns.
    ASSERT_TRUE(spin_until([] { return shown_dialog() != nullptr; }));
    GtkFileChooserDialog* dialog = shown_dialog();
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), request.title.c_str());
    // The request names its parent only by label. This shows that the label on the child widget
    // led back to the toplevel window containing it.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(m_window));
    EXPECT_FALSE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
    // GTK returns a newly allocated string here, which the caller has to free.
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, "report.pdf");
    g_free(name);

    const std::string target = (m_folder / "chosen.pdf").string();
    ASSERT_TRUE(gtk_file_chooser_set_current_folder(chooser, m_folder.c_str()));
    gtk_file_chooser_set_current_name(chooser, "chosen.pdf");
    // The chooser checks the folder asynchronously before it accepts.
    ASSERT_TRUE(spin_until([&] {
        // The folder may be null while the chooser is still loading, so that is tested before the
        // comparison. g_free accepts null.
        gchar* folder = gtk_file_chooser_get_current_folder(chooser);
        const bool loaded = folder != nullptr && m_folder == folder;
        g_free(folder);
        return loaded;
    }));
    spin_until([] { return false; }, 200);
    // Clicks the dialog's real accept button, so the answer takes the same way as a user's choice,
    // including the chooser's own handling of the name and folder.
    gtk_button_clicked(
        GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT)));
    ASSERT_TRUE(spin_until([&] { return answers.count > 0; }));
    // Closing a session that has already answered must not call the reply again. The loop runs on
    // for 50 ms so that a late second call would show up in the count.
    session.close();
    spin_until([] { return false; }, 50);
    EXPECT_EQ(answers.count, 1);
    ASSERT_TRUE(answers.last);
    EXPECT_FALSE(answers.last->cancelled);
    ASSERT_EQ(answers.last->locations.size(), 1U);
    EXPECT_EQ(answers.last->locations[0].kind, DialogLocation::Kind::Path);
    EXPECT_EQ(answers.last->locations[0].text, target);
    EXPECT_EQ(shown_dialog(), nullptr);
}

TEST_F(GtkDialogs, an_open_dialog_takes_several_files_and_a_cancel_is_a_cancel) {
    Answers answers;
    FileDialogRequest request;
    request.mode = DialogMode::OpenFiles;
    request.parent_label = "main";
    request.title = "选择 Quillbrook 作业图片（最多 20 页）";
    request.filter_name = "Images";
    request.extensions = {"png", "jpg"};
    DialogSession session = system_file_dialogs()->show(request, answers.reply());
    ASSERT_TRUE(spin_until([] { return shown_dialog() != nullptr; }));
    GtkFileChooserDialog* dialog = shown_dialog();
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_TRUE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog)));
    GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
    ASSERT_NE(filter, nullptr);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "Images");
    // The response is sent directly, as no file has to be chosen for a cancel. The reply still
    // receives a value, with `cancelled` set.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(spin_until([&] { return answers.count > 0; }));
    ASSERT_TRUE(answers.last);
    EXPECT_TRUE(answers.last->cancelled);
}

TEST_F(GtkDialogs, closing_from_outside_takes_the_dialog_away_without_an_answer) {
    Answers answers;
    FileDialogRequest request;
    request.parent_label = "main";
    request.title = "t";
    request.suggested_name = "a.pdf";
    request.filter_name = "pdf";
    request.extensions = {"pdf"};
    DialogSession session = system_file_dialogs()->show(request, answers.reply());
    ASSERT_TRUE(spin_until([] { return shown_dialog() != nullptr; }));
    session.close();
    ASSERT_TRUE(spin_until([] { return shown_dialog() == nullptr; }));
    // The reply is called here too, exactly once, but with an empty optional. Whoever waits for it
    // is thus released and can tell an outside close from a cancel by the user.
    ASSERT_TRUE(spin_until([&] { return answers.count > 0; }));
    EXPECT_EQ(answers.count, 1);
    EXPECT_FALSE(answers.last.has_value());
}

}  // namespace
}  // namespace qb::platform
