#include "Utilities/BoostHelpers/BoundedBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace Ostrel::Utilities::BoostHelpers {
namespace {

constexpr uint32_t kCapacity = 50;

TEST(BoundedBuffer, AFullBufferBlocksTheNextPushUntilAPop)
{
    BoundedBuffer<int> buffer(kCapacity);
    for (int item = 1; item <= static_cast<int>(kCapacity); ++item)
        ASSERT_TRUE(buffer.PushBack(item));
    std::thread producer([&] { buffer.PushBack(51); });
    // Had the 51st push not waited, it would have overwritten the oldest item.
    EXPECT_EQ(buffer.PopFront(), 1);
    producer.join();
    for (int item = 2; item <= 51; ++item)
        EXPECT_EQ(buffer.PopFront(), item);
}

TEST(BoundedBuffer, APopOnAnEmptyBufferWaitsForThePush)
{
    BoundedBuffer<std::string> buffer(kCapacity);
    auto popped = std::async(std::launch::async, [&] { return buffer.PopFront(); });
    buffer.PushBack("attached");
    EXPECT_EQ(popped.get(), "attached");
}

TEST(BoundedBuffer, ItemsComeOutInOrderWhileTheIndicesWrap)
{
    BoundedBuffer<int> buffer(kCapacity);
    for (int item = 0; item < 120; ++item) {
        buffer.PushBack(item);
        ASSERT_EQ(buffer.PopFront(), item);
    }
    std::thread producer([&] {
        for (int item = 0; item < 500; ++item)
            buffer.PushBack(item);
    });
    for (int item = 0; item < 500; ++item)
        ASSERT_EQ(buffer.PopFront(), item);
    producer.join();
}

TEST(BoundedBuffer, ClearAndPushOnAFullBufferLeavesOnlyThatItem)
{
    BoundedBuffer<int> buffer(kCapacity);
    for (int item = 0; item < static_cast<int>(kCapacity); ++item)
        buffer.PushBack(item);
    buffer.ClearAndPush(-1);
    EXPECT_EQ(buffer.PopFront(), -1);
    // Empty again: a further pop waits until the next push.
    auto popped = std::async(std::launch::async, [&] { return buffer.PopFront(); });
    EXPECT_EQ(popped.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    buffer.PushBack(9);
    EXPECT_EQ(popped.get(), 9);
}

TEST(BoundedBuffer, ClearAndPushWakesTheWaitingConsumer)
{
    BoundedBuffer<int> buffer(kCapacity);
    auto popped = std::async(std::launch::async, [&] { return buffer.PopFront(); });
    buffer.ClearAndPush(-1);
    EXPECT_EQ(popped.get(), -1);
}

TEST(BoundedBuffer, CloseReleasesAProducerWaitingForRoom)
{
    BoundedBuffer<int> buffer(1);
    buffer.PushBack(1);
    auto pushed = std::async(std::launch::async, [&] { return buffer.PushBack(2); });
    buffer.Close();
    EXPECT_FALSE(pushed.get());
    EXPECT_FALSE(buffer.PushBack(3));
    EXPECT_EQ(buffer.PopFront(), 1);
}

TEST(BoundedBuffer, AProducerGivesUpWaitingForRoomWhenItsConditionHoldsAndIsWoken)
{
    BoundedBuffer<int> buffer(1);
    buffer.PushBack(1);
    std::atomic<bool> giveUp {false};
    auto pushed
        = std::async(std::launch::async, [&] { return buffer.PushBack(2, [&] { return giveUp.load(); }); });
    giveUp = true;
    buffer.WakeProducers();
    EXPECT_FALSE(pushed.get());
    EXPECT_EQ(buffer.PopFront(), 1);
    // With room, the push goes in whatever the condition says.
    EXPECT_TRUE(buffer.PushBack(3, [] { return true; }));
    EXPECT_EQ(buffer.PopFront(), 3);
}

TEST(BoundedBuffer, AThrowingCopyLeavesTheBufferAsItWas)
{
    struct Fragile {
        bool explode = false;
        Fragile() = default;
        explicit Fragile(bool xExplode)
            : explode(xExplode)
        {
        }
        Fragile(const Fragile& xOther)
            : explode(xOther.explode)
        {
            ThrowIfAsked(xOther);
        }
        Fragile& operator=(const Fragile& xOther)
        {
            ThrowIfAsked(xOther);
            explode = xOther.explode;
            return *this;
        }
        static void ThrowIfAsked(const Fragile& xOther)
        {
            if (xOther.explode)
                throw std::runtime_error("copy failed");
        }
    };
    BoundedBuffer<Fragile> buffer(2);
    buffer.PushBack(Fragile(false));
    EXPECT_THROW(buffer.PushBack(Fragile(true)), std::runtime_error);
    buffer.PushBack(Fragile(false));
    EXPECT_FALSE(buffer.PopFront().explode);
    EXPECT_FALSE(buffer.PopFront().explode);
}

} // namespace
} // namespace Ostrel::Utilities::BoostHelpers
