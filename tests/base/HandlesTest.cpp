#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "base/CallbackData.h"
#include "base/GObjectPtr.h"
#include "base/LifeToken.h"

namespace zelvane::testing {
namespace {

TEST(LifeToken, AWatchSeesItsOwnerEndOrGo) {
    auto owner = std::make_unique<LifeToken>();
    const LifeToken::Watch early = owner->watch();
    EXPECT_TRUE(early);
    owner->End();
    // Ended early (a window closing), and a watch taken afterwards too.
    EXPECT_FALSE(early);
    EXPECT_FALSE(owner->watch());

    auto other = std::make_unique<LifeToken>();
    LifeToken::Watch copied;
    // Carried to another thread, as a posted call is.
    std::jthread([&, w = other->watch()] { copied = w; }).join();
    EXPECT_TRUE(copied);
    other.reset();
    EXPECT_FALSE(copied);
    EXPECT_FALSE(LifeToken::Watch());
}

TEST(LifeToken, AWatchedPointerIsNullOnceTheObjectHasGone) {
    int object = 7;
    auto life = std::make_unique<LifeToken>();
    const WatchedPtr<int> pointer(&object, *life);
    EXPECT_EQ(pointer.get(), &object);
    life.reset();
    EXPECT_EQ(pointer.get(), nullptr);
}

TEST(CallbackData, GivenDataIsTakenOrFreedOnce) {
    auto counted = std::make_shared<int>(0);
    // A callback that runs once takes the data back and owns it from there.
    void* data = CallbackData<std::function<int()>>::Give([counted] { return ++*counted; });
    EXPECT_EQ(counted.use_count(), 2);
    EXPECT_EQ((*CallbackData<std::function<int()>>::Take(data))(), 1);
    EXPECT_EQ(counted.use_count(), 1);
    // A source that never ran frees it through its destroy notify.
    data = CallbackData<std::shared_ptr<int>>::Give(counted);
    EXPECT_EQ(counted.use_count(), 2);
    CallbackData<std::shared_ptr<int>>::Free(data);
    EXPECT_EQ(counted.use_count(), 1);
}

TEST(GObjectPtr, HoldsOneReferenceAndLetsItGo) {
    GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    gpointer watched = object;
    g_object_add_weak_pointer(object, &watched);
    {
        auto held = GObjectPtr<GObject>::Adopt(object);
        ASSERT_NE(watched, nullptr);
        GObjectPtr<GObject> moved = std::move(held);
        EXPECT_FALSE(held);
        EXPECT_EQ(moved.get(), object);
        GObjectPtr<GObject> other =
            GObjectPtr<GObject>::Adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
        other = std::move(moved);
        EXPECT_EQ(other.get(), object);
        EXPECT_NE(watched, nullptr);
    }
    EXPECT_EQ(watched, nullptr);
}

}  // namespace
}  // namespace zelvane::testing
