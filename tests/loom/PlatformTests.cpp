/*
 * Checks the process-wide platform object and console logger against standard-library behaviour:
 * realloc semantics, snprintf-like number formatting with truncation, error codes mapped to
 * exception types, and the text format written to standard output. Output is checked by capturing
 * stdout around each call.
 */
#include <loom/Logger.h>
#include <loom/Platform.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

Loom::PlatformInterface& platform() { return *Loom::Platform::instance(); }

TEST (Platform, InstanceIsTheStandardLibraryPlatform)
{
    EXPECT_EQ (Loom::Platform::instance(), &Loom::platformInstance);
}

TEST (Platform, ReallocToZeroFreesAndReturnsNull)
{
    void* block = platform().malloc (64);
    ASSERT_NE (block, nullptr);
    // Reallocating to size zero frees the block and returns null; with a null input it simply
    // returns null.
    EXPECT_EQ (platform().realloc (block, 0), nullptr);
    EXPECT_EQ (platform().realloc (nullptr, 0), nullptr);

    // A null input with a nonzero size acts as a fresh allocation, and growing it keeps the old
    // bytes.
    auto* grown = static_cast<char*> (platform().realloc (nullptr, 16));
    ASSERT_NE (grown, nullptr);
    grown[0] = 'x';
    grown = static_cast<char*> (platform().realloc (grown, 4096));
    ASSERT_NE (grown, nullptr);
    EXPECT_EQ (grown[0], 'x');
    platform().free (grown);
}

template <typename T>
std::string formatted (T value)
{
    char buffer[64];
    const int result = platform().toString (buffer, sizeof (buffer), value);
    // toString returns the number of characters written, which must match the terminated text's
    // length when the buffer is big enough.
    EXPECT_EQ (result, static_cast<int> (std::string (buffer).size()));
    return buffer;
}

TEST (Platform, ToStringFormatsEachKind)
{
    EXPECT_EQ (formatted (0.5), "0.500000");
    EXPECT_EQ (formatted (-1), "-1");
    EXPECT_EQ (formatted (4000000000u), "4000000000");
    EXPECT_EQ (formatted (-5L), "-5");
    EXPECT_EQ (formatted (-6LL), "-6");
    EXPECT_EQ (formatted (7UL), "7");
    EXPECT_EQ (formatted (18446744073709551615ULL), "18446744073709551615");
    // Pointer formatting differs by library, so only a nonempty result is required.
    EXPECT_EQ (formatted (static_cast<const void*> (nullptr)).empty(), false);
}

TEST (Platform, ToStringCutsToTheBufferButReportsTheFullLength)
{
    char small[4];
    // The result is cut to 3 characters plus the terminator, yet the return value is the
    // untruncated length of 6.
    EXPECT_EQ (platform().toString (small, sizeof (small), 123456), 6);
    EXPECT_STREQ (small, "123");
}

TEST (Platform, ErrorRaisesOutOfRangeForCodeZeroElseRuntimeError)
{
    try
    {
        platform().error (Loom::RuntimeError::outOfRange, "first");
        FAIL();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "first");
    }

    try
    {
        // Any code other than outOfRange must produce a runtime_error and not out_of_range.
        platform().error (static_cast<Loom::RuntimeError> (3), "third");
        FAIL();
    }
    catch (const std::out_of_range&)
    {
        FAIL() << "code 3 is not an out-of-range error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "third");
    }
}

TEST (Platform, AssertTrueThrowsOnlyOnFalse)
{
    EXPECT_NO_THROW (platform().assertTrue (true, "fine"));
    try
    {
        platform().assertTrue (false, "ref must be non null");
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "ref must be non null");
    }
}

TEST (Platform, NullTextPrintsAnEmptyLineAndLaterLinesStillArrive)
{
    testing::internal::CaptureStdout();
    // A null text still prints a newline and leaves the output usable for later lines.
    platform().printMessage (nullptr);
    platform().printMessage ("after");
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "\nafter\n");
}

// Each entry is the bracketed level, a tab and the text, followed by a newline and then a blank
// line.
TEST (Logger, LinesCarryLevelPrefixTabTextAndAnEmptyLine)
{
    const struct
    {
        Loom::LogLevel level;
        const char* expected;
    } cases[] = {
        { Loom::LogLevel::info, "[INFO]\tstarted\n\n" },
        { Loom::LogLevel::warning, "[WARNING]\tstarted\n\n" },
        { Loom::LogLevel::error, "[ERROR]\tstarted\n\n" },
    };

    for (const auto& c : cases)
    {
        testing::internal::CaptureStdout();
        console->log (c.level, "started");
        EXPECT_EQ (testing::internal::GetCapturedStdout(), c.expected);
    }
}

TEST (Logger, ConsoleIsTheProcessLoggerWithTheDefaultOutput)
{
    EXPECT_EQ (console, &Loom::s_logger_instance);
    EXPECT_EQ (Loom::s_logger_instance.getLogOutputFunction(), &Loom::Logger::defaultLogOutputFunction);
}

TEST (Logger, LogHandsLevelAndTextToItsOutputFunction)
{
    // These are static so the lambda can reach them without captures.
    static Loom::LogLevel seenLevel;
    static std::string seenText;
    Loom::Logger logger ([] (Loom::LogLevel level, const char* text) { seenLevel = level; seenText = text; });

    logger.log (Loom::LogLevel::error, "boom");
    EXPECT_EQ (seenLevel, Loom::LogLevel::error);
    EXPECT_EQ (seenText, "boom");
}

} // namespace
