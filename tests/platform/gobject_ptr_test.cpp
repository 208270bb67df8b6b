// The GLib owners: a signal handler goes with its connection, wherever the connection was moved,
// and the object lives as long as a connection to it does.
#include "platform/gobject_ptr.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <vector>

namespace qb::platform {
namespace {

void count_call(GCancellable* /*cancellable*/, gpointer data) {
    ++*static_cast<int*>(data);
}

void note_finalized(gpointer data, GObject* /*gone*/) {
    *static_cast<bool*>(data) = true;
}

TEST(SignalConnection, the_handler_runs_only_while_its_connection_lives) {
    const GObjectPtr<GCancellable> cancellable(g_cancellable_new());
    int calls = 0;
    std::vector<SignalConnection> owners;
    {
        SignalConnection connection(cancellable.get(), "cancelled", G_CALLBACK(count_call), &calls);
        // Moved twice: only the last owner disconnects, and only when it goes.
        SignalConnection moved(std::move(connection));
        owners.push_back(std::move(moved));
    }
    g_cancellable_cancel(cancellable.get());
    EXPECT_EQ(calls, 1);
    owners.clear();
    g_cancellable_reset(cancellable.get());
    g_cancellable_cancel(cancellable.get());
    EXPECT_EQ(calls, 1);
}

TEST(SignalConnection, the_object_outlives_every_connection_to_it) {
    bool finalized = false;
    int calls = 0;
    auto* cancellable = g_cancellable_new();
    g_object_weak_ref(G_OBJECT(cancellable), note_finalized, &finalized);
    {
        const SignalConnection connection(cancellable, "cancelled", G_CALLBACK(count_call), &calls);
        g_object_unref(cancellable);  // the test's own reference
        EXPECT_FALSE(finalized);
        g_cancellable_cancel(cancellable);
        EXPECT_EQ(calls, 1);
    }
    EXPECT_TRUE(finalized);
}

}  // namespace
}  // namespace qb::platform
