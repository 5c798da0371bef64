/*
 * Tests Loom's list and data-buffer types. listbase grows in steps of eight, reuses roomy storage
 * on assignment, and answers out-of-range access with a zero spare and one printed report. splice
 * and erase remove ranges, and listquicksort sorts keys while carrying a companion list along.
 * Float64Buffer views on a DataRef allocate zeroed frames, change channels and size, share data
 * between views, are reference counted by DataViewRef, and free only data the reference owns.
 */
#include <loom/DataRef.h>
#include <loom/DataViewRef.h>
#include <loom/Float64Buffer.h>
#include <loom/ListOperations.h>
#include <loom/Platform.h>
#include <loom/listbase.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace
{

using DoubleList = Loom::listbase<double>;

// The list is copied into a vector so whole contents can be compared in one expectation.
std::vector<double> contents (const DoubleList& list)
{
    return { list.begin(), list.end() };
}

TEST (ListBase, AppendingGrowsCapacityInStepsOfEight)
{
    DoubleList list;
    EXPECT_EQ (list.getCapacity(), 0u);
    EXPECT_EQ (list.data(), nullptr);

    // Capacity is the element count rounded up to a multiple of eight: 1→8, 8→8, 9→16, 16→16,
    // 17→24.
    const struct
    {
        int count;
        Loom::Index capacity;
    } cases[] = { { 1, 8 }, { 8, 8 }, { 9, 16 }, { 16, 16 }, { 17, 24 } };

    int appended = 0;
    for (const auto& c : cases)
    {
        while (appended < c.count)
            list.push (appended++);
        // The count is streamed so a failure names the step.
        EXPECT_EQ (list.getCapacity(), c.capacity) << c.count;
    }
    EXPECT_EQ (list.size(), 17u);
    EXPECT_EQ (list[16], 16.0);
    // A list built from one initialiser element also starts with eight slots.
    EXPECT_EQ (DoubleList { 4.0 }.getCapacity(), 8u);
}

TEST (ListBase, AssignmentKeepsRoomyStorageAndRegrowsSmallStorage)
{
    DoubleList big;
    for (int i = 0; i < 20; ++i)
        big.push (i);

    DoubleList target { 1.0 };
    const double* before = target.data();
    const DoubleList pair { 7.0, 8.0 };
    target = pair;
    // Two elements fit in the eight slots the one-element list already had, so the same storage is
    // reused.
    EXPECT_EQ (target.data(), before);
    EXPECT_EQ (contents (target), (std::vector<double> { 7.0, 8.0 }));

    target = big;
    // Twenty elements don't fit, so storage is regrown to 24, the next multiple of eight.
    EXPECT_EQ (target.getCapacity(), 24u);
    EXPECT_EQ (target.size(), 20u);
    EXPECT_EQ (target[19], 19.0);
}

TEST (ListBase, OutOfRangeAccessUsesAZeroSpareAndReportsOnce)
{
    // The flag is reset so the report is printed once inside this capture whatever ran earlier.
    Loom::Platform::instance()->listIndexErrorReported = false;
    DoubleList list { 1.0, 2.0, 3.0 };

    testing::internal::CaptureStdout();
    EXPECT_EQ (list[5], 0.0);
    // The write lands in the spare element, not the list. Reading index 5 afterwards still gives
    // 0, so the spare is zero again on the next access.
    list[7] = 42.0;
    EXPECT_EQ (list[5], 0.0);
    EXPECT_EQ (std::as_const (list)[3], 0.0);
    // Four bad accesses print exactly one line.
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "list index out of range\n");

    EXPECT_EQ (contents (list), (std::vector<double> { 1.0, 2.0, 3.0 }));
    EXPECT_TRUE (Loom::Platform::instance()->listIndexErrorReported);
}

TEST (ListBase, SpliceRemovesFromTheFrontAndReturnsTheRemoved)
{
    DoubleList list { 1.0, 2.0, 3.0, 4.0, 5.0 };
    // The first three elements are removed and returned as a new list with its own eight-slot
    // capacity.
    const auto removed = list.splice (0, 3);
    EXPECT_EQ (contents (removed), (std::vector<double> { 1.0, 2.0, 3.0 }));
    EXPECT_EQ (removed.getCapacity(), 8u);
    EXPECT_EQ (contents (list), (std::vector<double> { 4.0, 5.0 }));

    // A count larger than what remains takes only the two that are left; on an empty list it
    // returns an empty list.
    EXPECT_EQ (list.splice (0, 3).size(), 2u);
    EXPECT_TRUE (list.empty());
    EXPECT_TRUE (list.splice (0, 3).empty());

    DoubleList middle { 1.0, 2.0, 3.0, 4.0 };
    middle.erase (1, 2);
    EXPECT_EQ (contents (middle), (std::vector<double> { 1.0, 4.0 }));
    // An erase starting past the end changes nothing.
    middle.erase (9, 1);
    EXPECT_EQ (middle.size(), 2u);
}

TEST (ListOperations, QuicksortSortsKeysAndCarriesTheCompanion)
{
    const struct
    {
        std::vector<double> keys;
        std::vector<double> sorted;
    } cases[] = {
        { { 3, 1, 2 }, { 1, 2, 3 } },
        { { 5, 5, 1, 5 }, { 1, 5, 5, 5 } },
        { { 9, 8, 7, 6, 5, 4, 3, 2, 1 }, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { { 2 }, { 2 } },
    };

    for (const auto& c : cases)
    {
        DoubleList keys;
        Loom::listbase<std::uint64_t> companion;
        for (auto k : c.keys)
        {
            keys.push (k);
            // Each companion value is its key times ten, so after sorting every pair can be
            // checked for having moved together.
            companion.push (static_cast<std::uint64_t> (k * 10));
        }

        // Both bounds are inclusive, so the last index is size − 1; for the single-element case
        // that is 0 to 0.
        Loom::listquicksort (keys, companion, 0, static_cast<std::int64_t> (keys.size()) - 1);

        EXPECT_EQ (contents (keys), c.sorted);
        for (Loom::Index i = 0; i < keys.size(); ++i)
            EXPECT_EQ (companion[i], static_cast<std::uint64_t> (keys[i] * 10));
    }
}

// A 512-frame, one-channel "poke" table seen through one view.
class DataViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The view holds a new Float64Buffer bound to ref; requestSize only records 512 frames on
        // 1 channel, and allocateIfNeeded makes the memory.
        view = new Loom::Float64Buffer (&ref);
        view->requestSize (512, 1);
        view->allocateIfNeeded();
    }

    // A reference named "poke" with an empty second text.
    Loom::DataRef ref { "poke", "", "data" };
    Loom::DataViewRef<double, Loom::Float64Buffer> view;
};

TEST_F (DataViewTest, AViewOnAFreshReferenceTypesItAsAnEmptyBuffer)
{
    // A null second text stays null, and a fresh reference has index −1 and is internal.
    Loom::DataRef fresh ("fresh", nullptr, "data");
    EXPECT_EQ (fresh.index, -1);
    EXPECT_TRUE (fresh.internal);
    EXPECT_EQ (fresh.getSecondText(), nullptr);

    Loom::DataViewRef<double, Loom::Float64Buffer> holder (new Loom::Float64Buffer (&fresh));
    // Binding a Float64Buffer to the reference sets its type to a 64-bit audio buffer with a 44100
    // Hz rate, with nothing allocated.
    EXPECT_EQ (fresh.type.kind, Loom::DataType::Float64AudioBuffer);
    EXPECT_EQ (fresh.type.sampleRate, 44100.0);
    EXPECT_EQ (holder->getChannels(), 0u);
    EXPECT_EQ (holder->getSize(), 0u);
    EXPECT_EQ (holder->getData(), nullptr);
}

TEST_F (DataViewTest, AllocationGivesZeroedFramesAndMarksTheTableForClearing)
{
    EXPECT_EQ (view->getSize(), 512u);
    EXPECT_EQ (view->getChannels(), 1u);
    // 512 frames × 1 channel × 8 bytes = 4096 bytes.
    EXPECT_EQ (ref.allocatedSize, 4096u);
    EXPECT_TRUE (ref.ownsData);
    EXPECT_TRUE (ref.clearRequested);
    EXPECT_EQ (view->sample (511, 0), 0.0);

    // A second view on the same reference sees the same frames.
    Loom::DataViewRef<double, Loom::Float64Buffer> other (new Loom::Float64Buffer (&ref));
    EXPECT_EQ (other->getSize(), 512u);
    EXPECT_EQ (other->getData(), view->getData());
}

TEST_F (DataViewTest, SetChannelsKeepsFramesAndStartsFromSilence)
{
    view->sample (10, 0) = 0.5;
    view->setChannels (2);
    EXPECT_EQ (view->getSize(), 512u);
    EXPECT_EQ (view->getChannels(), 2u);
    // 512 frames × 2 channels × 8 bytes = 8192 bytes. The frame count is kept, but the 0.5 written
    // earlier is gone, so the new layout starts silent.
    EXPECT_EQ (ref.allocatedSize, 8192u);
    EXPECT_EQ (ref.type.channels, 2u);
    EXPECT_EQ (view->sample (10, 0), 0.0);
    EXPECT_EQ (view->sample (511, 1), 0.0);
}

TEST_F (DataViewTest, ShrinkingKeepsMemoryAndGrowingKeepsTheOldBytes)
{
    view->sample (0, 0) = 1.0;
    view->sample (511, 0) = 2.0;
    const double* before = view->getData();

    view->setSize (256);
    EXPECT_EQ (view->getSize(), 256u);
    // Shrinking to 256 frames keeps the same memory.
    EXPECT_EQ (view->getData(), before);

    Loom::DataRef other ("other", "", "data");
    Loom::DataViewRef<double, Loom::Float64Buffer> otherView (new Loom::Float64Buffer (&other));
    otherView->requestSize (512, 1);
    otherView->allocateIfNeeded();
    otherView->sample (511, 0) = 2.0;
    // Growing to 1024 frames needs 1024 × 8 = 8192 bytes. The old frame 511 keeps its value and
    // the new frames read 0, without a clear being requested.
    otherView->setSize (1024);
    EXPECT_EQ (other.allocatedSize, 8192u);
    EXPECT_EQ (otherView->getSize(), 1024u);
    EXPECT_EQ (otherView->sample (511, 0), 2.0);
    EXPECT_EQ (otherView->sample (1023, 0), 0.0);
    EXPECT_FALSE (other.clearRequested);
}

TEST_F (DataViewTest, HoldersShareAViewAndTheLastOneReleasesIt)
{
    auto* raw = view.get();
    EXPECT_EQ (raw->getRefCount(), 1);
    {
        // A copy of the holder raises the count to 2, and it drops back to 1 when the copy goes.
        auto second = view;
        EXPECT_EQ (raw->getRefCount(), 2);
    }
    EXPECT_EQ (raw->getRefCount(), 1);

    // Replacing the slot with the view it already holds must not free it on the way.
    view = raw;
    EXPECT_EQ (raw->getRefCount(), 1);
    EXPECT_EQ (view->getSize(), 512u);
}

TEST (DataRef, MadeDataIsFreedOnlyWhenOwned)
{
    std::vector<char> external (64, 1);
    {
        Loom::DataRef ref ("ext", "", "data");
        // The reference is pointed at memory it doesn't own.
        ref.data = external.data();
        ref.allocatedSize = 64;
        ref.requestSize (64);
        // Data it does not own is replaced by fresh data of its own, not copied.
        ref.allocateIfNeeded();
        EXPECT_NE (ref.data, external.data());
        EXPECT_TRUE (ref.ownsData);
        EXPECT_TRUE (ref.clearRequested);
        EXPECT_EQ (ref.data[0], 0);
    }
    // The external bytes are left unchanged after the reference is gone.
    EXPECT_EQ (external[0], 1);
}

} // namespace
