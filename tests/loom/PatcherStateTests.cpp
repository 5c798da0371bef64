/*
 * Exercises the patch-state store and its helpers through their public calls. It covers the string
 * hash and growable string used as map keys, then PatcherState's typed add and get calls,
 * sub-states, lists, owned external objects and moved-in data references, and finally the dummy
 * state that stores nothing. Each PatcherStateTest case gets a fresh, empty state from the
 * fixture, so no test sees another's keys. Failures are checked by exception type and text through
 * thrownText, and ownership is checked by counting deleter calls through countedExternal.
 */
#include <loom/BadVariantAccess.h>
#include <loom/PatcherState.h>
#include <loom/PatcherStateDummy.h>
#include <loom/String.h>
#include <loom/StringHasher.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace
{

// Runs f and returns the text of the exception it throws, of type E.
template <typename E, typename F>
std::string thrownText (F&& f)
{
    try
    {
        f();
    }
    catch (const E& e)
    {
        return e.what();
    }
    catch (...)
    {
        // Any other exception type becomes this fixed text, so a test expecting E fails with a
        // readable mismatch instead of an escaped exception.
        return "<other exception>";
    }
    // Reached only when f returns normally.
    return "<no exception>";
}

// The state never looks inside an external object; a counter stands in for one, and the
// holder's deleter counts the deletions.
Loom::HolderPtr<Loom::ExternalBase> countedExternal (int& deaths)
{
    // The int's address is only ever cast back by the deleter, never used as an ExternalBase, so
    // the counter must outlive every holder made from it.
    return { reinterpret_cast<Loom::ExternalBase*> (&deaths),
             [] (Loom::ExternalBase* object) { ++*reinterpret_cast<int*> (object); } };
}

} // namespace

namespace
{

// Strings that differ only in their last character differ in hash by that character's difference.
// "dial_obj-14" and "-15" differ by 1, and "message_obj-11" and "-16" differ by 5. The empty
// string hashes to 0.
TEST (StringHasher, MatchesTheTagNumbersOfThePatch)
{
    const struct
    {
        const char* text;
        std::uint64_t hash;
    } cases[] = {
        { "setup", 401812605u }, { "valin", 631277446u }, { "format", 927111127u }, { "valout", 3439507757u },
        { "listout", 1102289776u }, { "listin", 1455678595u }, { "bangin", 1788625597u }, { "bangout", 2183973814u },
        { "startupbang", 4052382741u }, { "dial_obj-14", 173223112u }, { "dial_obj-15", 173223113u },
        { "dial_obj-27", 173288714u }, { "button_obj-33", 769478979u }, { "number_obj-7", 1048864939u },
        { "message_obj-11", 1431641134u }, { "message_obj-16", 1431641139u }, { "message_obj-30", 1431772331u },
        { "number_obj-17", 3409625298u }, { "number_obj-19", 3409625300u }, { "number_obj-24", 3409690894u },
        { "loadbang_obj-5", 3607014110u }, { "ms/number_obj-13", 1769537445u }, { "ms/number_obj-21", 1769603042u },
        { "toneShaping/number_obj-22", 3829279721u }, { "", 0u },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Loom::StringHasher::hash (c.text), c.hash) << c.text;
}

TEST (StringHasher, HighBytesEnterSignExtendedAndTheResultIsZeroExtended)
{
    // A lone 0xE9 byte enters as the signed char -23, wraps to 0xFFFFFFE9 in 32 bits, and is then
    // zero-extended into the 64-bit result rather than sign-extended.
    EXPECT_EQ (Loom::StringHasher::hash ("\xE9"), 0xFFFFFFE9u);
    // The same step applied twice: 0*65599+97 gives 97, then 97*65599 plus the signed byte -23.
    EXPECT_EQ (Loom::StringHasher::hash ("a\xE9"), 97u * 65599u - 23u);
    EXPECT_EQ (Loom::StringHasher() (Loom::String ("setup")), 401812605u);
}

// Capacity must exceed the length to leave room for the terminator. For example, 15 characters fit
// in 16, but 16 characters need 32.
TEST (String, CapacityStartsAtSixteenAndDoubles)
{
    const struct
    {
        std::size_t length;
        Loom::Index capacity;
    } cases[] = { { 0, 16 }, { 15, 16 }, { 16, 32 }, { 31, 32 }, { 32, 64 }, { 100, 128 } };

    for (const auto& c : cases)
    {
        const std::string text (c.length, 'k');
        const Loom::String s (text.c_str());
        EXPECT_EQ (s.getCapacity(), c.capacity) << c.length;
        EXPECT_EQ (s.len(), c.length);
        EXPECT_EQ (std::string (s.c_str()), text);
    }
}

TEST (String, AppendKeepsTextAndGrowsByDoubling)
{
    Loom::String s;
    EXPECT_STREQ (s.c_str(), "");
    // A default-constructed string holds no buffer, yet c_str still yields an empty text.
    EXPECT_EQ (s.getCapacity(), 0u);

    s.append ("0123456789");
    s.append ("abcdef");
    EXPECT_STREQ (s.c_str(), "0123456789abcdef");
    // The two appends total 16 characters, which need 17 bytes, so the capacity doubles past 16 to
    // 32.
    EXPECT_EQ (s.getCapacity(), 32u);

    Loom::String copy (s);
    EXPECT_TRUE (copy == s);
    EXPECT_FALSE (copy == Loom::String ("other"));
}

class PatcherStateTest : public testing::Test
{
protected:
    Loom::PatcherState state;
};

TEST_F (PatcherStateTest, EveryKindRoundTripsThroughItsGetter)
{
    double signal[4] {};
    // Only this address is stored and compared; nothing is read through it as an event target.
    auto* target = reinterpret_cast<Loom::PatcherEventTarget*> (&signal[1]);

    state.add ("f", 1.5f);
    state.add ("d", 2.25);
    // long and unsigned long long are the stored integer kinds, whatever the fixed-width aliases are.
    state.add ("i", -7L);
    state.add ("u32", std::uint32_t { 4000000000u });
    state.add ("u64", 18446744073709551615ull);
    state.add ("b", true);
    state.add ("target", target);
    state.add ("signal", signal);
    // 17 characters, one past the first string capacity of 16, so storing it forces growth.
    state.add ("text", "seventeen chars!!");
    state.add ("list", Loom::listbase<double> { 1.0, 2.0, 3.0 });

    EXPECT_EQ (state.getFloat ("f"), 1.5f);
    EXPECT_EQ (state.getDouble ("d"), 2.25);
    EXPECT_EQ (state.getInt ("i"), -7);
    EXPECT_EQ (state.getUInt32 ("u32"), 4000000000u);
    EXPECT_EQ (state.getUInt64 ("u64"), 18446744073709551615ull);
    EXPECT_TRUE (state.getBool ("b"));
    EXPECT_EQ (state.getEventTarget ("target"), target);
    EXPECT_EQ (state.getSignal ("signal"), signal);
    EXPECT_STREQ (state.getString ("text"), "seventeen chars!!");

    const auto list = state.getList ("list");
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[2], 3.0);
    // Three elements round up to a capacity of 8, following the rule the list-capacity test
    // tabulates.
    EXPECT_EQ (list.getCapacity(), 8u);

    // The signed long is stored as the plain int kind, and the 64-bit unsigned value as its own
    // kind.
    EXPECT_EQ (state.getMap().at (Loom::String ("i")).getKind(), Loom::ValueHolder::intValue);
    EXPECT_EQ (state.getMap().at (Loom::String ("u64")).getKind(), Loom::ValueHolder::uint64Value);
}

TEST_F (PatcherStateTest, AddNeverOverwrites)
{
    state.add ("gain", 1.0);
    state.add ("gain", 2.0);
    state.add ("gain", 3.0f);
    // The first value stays, and even a float under the same key neither replaces it nor changes
    // its kind.
    EXPECT_EQ (state.getDouble ("gain"), 1.0);
}

TEST_F (PatcherStateTest, WrongKindOrMissingKeyFailsWithBadVariantAccess)
{
    state.add ("gain", 1.0);

    // A present key of the wrong kind throws the standard exception and leaves the entry
    // untouched, as the next line shows.
    EXPECT_EQ (thrownText<std::bad_variant_access> ([&] { state.getFloat ("gain"); }), "bad_variant_access");
    EXPECT_EQ (state.getDouble ("gain"), 1.0);

    EXPECT_FALSE (state.containsValue ("absent"));
    // A missing key throws Loom's own exception type from the non-const getter.
    EXPECT_EQ (thrownText<Loom::BadVariantAccess> ([&] { state.getDouble ("absent"); }), "bad_variant_access");
    // That failed lookup also inserted the key, so containsValue now reports it.
    EXPECT_TRUE (state.containsValue ("absent"));
    // The entry the lookup inserted is neither a double nor a string, so reading it as a string
    // still fails.
    EXPECT_EQ (thrownText<Loom::BadVariantAccess> ([&] { state.getString ("absent"); }), "bad_variant_access");
}

TEST_F (PatcherStateTest, SubStateIsMadeOnDemandAndReplacesOtherKinds)
{
    EXPECT_TRUE (state.isEmpty());
    auto& first = state.getSubState ("sub");
    EXPECT_FALSE (state.isEmpty());
    // A second lookup returns the same object rather than making a new one.
    EXPECT_EQ (&state.getSubState ("sub"), &first);
    first.add ("x", 4.0);

    const auto& constState = state;
    EXPECT_EQ (constState.getSubState ("sub").containsValue ("x"), true);

    state.add ("value", 1.0);
    // A key holding a plain value is overwritten with an empty sub-state, so the double is lost.
    auto& replaced = state.getSubState ("value");
    EXPECT_TRUE (replaced.isEmpty());
    EXPECT_EQ (thrownText<Loom::BadVariantAccess> ([&] { state.getDouble ("value"); }), "bad_variant_access");
}

TEST_F (PatcherStateTest, ConstSubStateLookupsReportMissingKeysAndWrongKinds)
{
    state.add ("value", 1.0);
    const auto& constState = state;

    // Const lookups never insert. A missing key surfaces as the map's out_of_range, and a wrong
    // kind as bad_variant_access, so containsValue stays false afterwards.
    EXPECT_EQ (thrownText<std::out_of_range> ([&] { constState.getSubState ("absent"); }), "unordered_map::at: key not found");
    EXPECT_EQ (thrownText<std::bad_variant_access> ([&] { constState.getSubState ("value"); }), "bad_variant_access");
    EXPECT_EQ (thrownText<std::out_of_range> ([&] { constState.getSubStateAt ("absent", 0); }), "unordered_map::at: key not found");
    EXPECT_EQ (thrownText<std::bad_variant_access> ([&] { constState.getSubStateAt ("value", 0); }), "bad_variant_access");
    EXPECT_FALSE (constState.containsValue ("absent"));
}

TEST_F (PatcherStateTest, SubStateArrayCreatesOnlyTheRequestedElement)
{
    // Only index 3 is created; indices 0 to 2 do not come into being.
    auto& third = state.getSubStateAt ("voices", 3);
    third.add ("note", 60.0);
    EXPECT_EQ (&state.getSubStateAt ("voices", 3), &third);

    const auto& constState = state;
    EXPECT_EQ (&constState.getSubStateAt ("voices", 3), &third);
    // Index 2 was never requested, so the const lookup finds no element for it.
    EXPECT_EQ (thrownText<std::out_of_range> ([&] { constState.getSubStateAt ("voices", 2); }), "unordered_map::at: key not found");

    const auto& holder = state.getMap().find (Loom::String ("voices"))->second;
    ASSERT_EQ (holder.getKind(), Loom::ValueHolder::subStateArray);
    // One element exists although index 3 was used, so the array holds only requested indices
    // rather than a dense run.
    EXPECT_EQ (std::get<Loom::ValueHolder::subStateArray> (holder)->size(), 1u);
}

// Nonempty lists get (count/8 + 1) * 8 slots. For example, 9 gives 1+1 and so 16, and 16 gives 2+1
// and so 24. An empty list keeps capacity 0 and a null buffer.
TEST_F (PatcherStateTest, ListsAreStoredWithCapacityRoundedUpPastTheNextEight)
{
    const struct
    {
        std::size_t count;
        Loom::Index capacity;
    } cases[] = { { 0, 0 }, { 1, 8 }, { 7, 8 }, { 8, 16 }, { 9, 16 }, { 16, 24 } };

    for (const auto& c : cases)
    {
        Loom::listbase<double> values;
        for (std::size_t i = 0; i < c.count; ++i)
            values.push (static_cast<double> (i));

        const std::string key = "list" + std::to_string (c.count);
        state.add (key.c_str(), values);
        const auto& stored = std::get<Loom::ValueHolder::listValue> (state.getMap().find (Loom::String (key.c_str()))->second);
        EXPECT_EQ (stored.getCapacity(), c.capacity) << c.count;
        EXPECT_EQ (stored.data() == nullptr, c.count == 0);
        // The list returned by getList carries the same capacity as the stored one.
        EXPECT_EQ (state.getList (key.c_str()).getCapacity(), c.capacity);
    }
}

TEST_F (PatcherStateTest, ExternalObjectIsOwnedMovedOutAndDeletedWhenDiscarded)
{
    int deaths = 0;
    {
        Loom::PatcherState local;
        auto first = countedExternal (deaths);
        local.add ("ext", first);
        // add takes the holder by moving from it, leaving the caller's handle empty.
        EXPECT_FALSE (first);

        // A second object for the same key is discarded, and so deleted, at once.
        auto second = countedExternal (deaths);
        // The key already exists, so the new object is taken from the caller and destroyed
        // immediately instead of replacing the first.
        local.add ("ext", second);
        EXPECT_FALSE (second);
        EXPECT_EQ (deaths, 1);

        // The pointer is moved out, and the entry remains but is now empty.
        auto taken = local.getExternalPtr ("ext");
        EXPECT_TRUE (taken);
        EXPECT_FALSE (local.getExternalPtr ("ext"));
        EXPECT_EQ (deaths, 1);
    }
    // Only the taken first object is deleted here; the state's emptied entry deletes nothing more,
    // so the count stays at 2.
    EXPECT_EQ (deaths, 2);
}

TEST_F (PatcherStateTest, DataRefIsMovedInAndTheSourceEmptied)
{
    Loom::DataRef ref ("poke", "", "data");
    ref.requestSize (64);
    ref.allocateIfNeeded();
    ref.index = 0;
    ref.touched = true;
    ref.type.kind = Loom::DataType::Float64AudioBuffer;
    // Allocation leaves a clear request pending, which the stored copy does not carry over.
    ASSERT_TRUE (ref.clearRequested);
    const auto* data = ref.data;

    state.add ("poke", ref);

    // The move resets the source's name, buffer, sizes and ownership, and sets its index to -1.
    // The touched flag and type kind stay as they were.
    EXPECT_EQ (ref.getName(), nullptr);
    EXPECT_EQ (ref.data, nullptr);
    EXPECT_EQ (ref.allocatedSize, 0u);
    EXPECT_EQ (ref.requestedSize, 0u);
    EXPECT_EQ (ref.index, -1);
    EXPECT_FALSE (ref.ownsData);
    EXPECT_TRUE (ref.touched);
    EXPECT_EQ (ref.type.kind, Loom::DataType::Float64AudioBuffer);

    auto& stored = state.getDataRef ("poke");
    EXPECT_STREQ (stored.getName(), "poke");
    EXPECT_STREQ (stored.getTypeTag(), "data");
    // The stored reference owns the very buffer allocated above, with no copy made.
    EXPECT_EQ (stored.data, data);
    EXPECT_EQ (stored.allocatedSize, 64u);
    EXPECT_EQ (stored.index, 0);
    EXPECT_TRUE (stored.ownsData);
    EXPECT_FALSE (stored.clearRequested);

    Loom::MultiDataRef multi;
    multi.allocate (2, 16);
    const void* block = multi.getBlock();
    state.add ("multi", multi);
    // The multi reference's block also moves into the state, emptying the source.
    EXPECT_EQ (multi.getBlock(), nullptr);
    EXPECT_EQ (state.getMultiDataRef ("multi").getBlock(), block);
}

TEST (PatcherStateDummy, StoresNothingAndAnswersEmptyValues)
{
    Loom::PatcherStateDummy dummy;
    dummy.add ("gain", 1.0);
    dummy.add ("text", "x");

    EXPECT_TRUE (dummy.isEmpty());
    EXPECT_FALSE (dummy.containsValue ("gain"));
    EXPECT_EQ (dummy.getDouble ("gain"), 0.0);
    EXPECT_EQ (dummy.getFloat ("gain"), 0.0f);
    EXPECT_EQ (dummy.getInt ("gain"), 0);
    EXPECT_EQ (dummy.getUInt32 ("gain"), 0u);
    EXPECT_EQ (dummy.getUInt64 ("gain"), 0u);
    EXPECT_FALSE (dummy.getBool ("gain"));
    EXPECT_FALSE (dummy.getExternalPtr ("gain"));
    EXPECT_EQ (dummy.getEventTarget ("gain"), nullptr);
    EXPECT_EQ (dummy.getSignal ("gain"), nullptr);
    EXPECT_STREQ (dummy.getString ("text"), "");
    EXPECT_TRUE (dummy.getList ("gain").empty());
    EXPECT_EQ (dummy.getDataRef ("poke").data, nullptr);
    EXPECT_EQ (dummy.getDataRef ("poke").index, -1);
    EXPECT_EQ (dummy.getMultiDataRef ("m").getBlock(), nullptr);
    // Sub-state lookups, const or not, hand back the dummy itself, so nested writes are dropped as
    // well.
    EXPECT_EQ (&dummy.getSubState ("sub"), &dummy);
    EXPECT_EQ (&dummy.getSubStateAt ("sub", 3), &dummy);
    EXPECT_EQ (&std::as_const (dummy).getSubState ("sub"), &dummy);
    EXPECT_EQ (&std::as_const (dummy).getSubStateAt ("sub", 3), &dummy);
}

} // namespace
