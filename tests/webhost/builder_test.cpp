// The builder: managed states, the plugin store and the order of setup steps.
#include <gtest/gtest.h>

#include "tests/support/headless_harness.hpp"

namespace qb::webhost {
namespace {

struct Counter {
    int value = 0;
};

TEST(StateRegistry, a_type_is_managed_once_and_shared) {
    StateRegistry registry;
    ASSERT_TRUE(registry.manage(std::make_shared<Counter>(Counter{7})));
    auto again = registry.manage(std::make_shared<Counter>(Counter{8}));
    ASSERT_FALSE(again);
    EXPECT_EQ(
        again.error().message,
        "state for type 'qb::webhost::(anonymous namespace)::Counter' is already being managed");
    EXPECT_EQ(registry.get<Counter>()->value, 7);
    EXPECT_EQ(registry.get<Counter>(), registry.get<Counter>());
    EXPECT_EQ(registry.get<int>(), nullptr);
}

TEST(BuilderDeathTest, a_second_registration_of_a_state_stops_start_up) {
    EXPECT_EXIT(
        {
            auto builder = Builder::create();
            builder->manage(std::make_shared<Counter>()).manage(std::make_shared<Counter>());
        },
        ::testing::ExitedWithCode(101), "Counter' is already being managed");
}

TEST(Builder, a_reregistered_plugin_replaces_the_earlier_and_goes_last) {
    auto builder = Builder::create();
    ASSERT_TRUE(builder);
    for (const char* name : {"a", "b", "c", "b"}) {
        builder->plugin(Plugin{name, std::nullopt, nullptr, nullptr});
    }
    EXPECT_EQ(builder->plugin_names(), (std::vector<std::string>{"a", "c", "b"}));
}

TEST(Builder, invoke_keys_differ_per_launch) {
    auto first = Builder::create();
    auto second = Builder::create();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->invoke_key().size(), 64U);
    EXPECT_NE(first->invoke_key(), second->invoke_key());
}

TEST(Builder, setup_steps_run_in_order_before_any_window_and_page_scripts_follow_the_bridge) {
    auto builder = Builder::create();
    ASSERT_TRUE(builder);
    std::vector<std::string> order;
    for (const char* name : {"first", "second", "third"}) {
        builder->plugin(Plugin{name, std::string("/*") + name + "*/",
                               [&order, name](App& app) -> Result<void> {
                                   order.push_back(std::string(name)
                                                   + (app.window("main") ? "+window" : ""));
                                   return {};
                               },
                               nullptr});
    }
    bool app_setup_saw_window = false;
    builder->setup([&](App& app) -> Result<void> {
        app_setup_saw_window = app.window("main") != nullptr;
        return {};
    });
    testing::HeadlessHarness harness(*builder, testing::minimal_context());
    ASSERT_TRUE(harness.ok());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(app_setup_saw_window);
    harness.on_main([&] {
        auto* window = harness.system().window("main");
        ASSERT_NE(window, nullptr);
        const auto& scripts = window->spec().page_scripts;
        ASSERT_EQ(scripts.size(), 4U);
        EXPECT_NE(scripts[0].find(harness.invoke_key()), std::string::npos);
        EXPECT_EQ(scripts[1], "/*first*/");
        EXPECT_EQ(scripts[3], "/*third*/");
        EXPECT_EQ(window->spec().start_uri, "app://localhost/index.html");
    });
}

TEST(Builder, a_failing_plugin_setup_fails_the_build) {
    auto builder = Builder::create();
    ASSERT_TRUE(builder);
    builder->plugin(Plugin{"broken", std::nullopt,
                           [](App&) -> Result<void> { return fail("no store"); }, nullptr});
    auto built = builder->build(testing::minimal_context(), [] {
        return Result<std::unique_ptr<platform::WindowSystem>>(
            std::unique_ptr<platform::WindowSystem>(new platform::HeadlessWindowSystem()));
    });
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message, "plugin broken: no store");
}

}  // namespace
}  // namespace qb::webhost
