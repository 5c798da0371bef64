/*
 * Tests kesh::parseXmlText, which returns the parsed root element or null, against XML that must
 * be accepted or refused. Each table of Case rows runs under SCOPED_TRACE, so a failure names its
 * row. The bounded tables go through expectBounded, which checks the result, the crowded flag the
 * parser writes through its third argument, and that the same text still parses with no bounds.
 * The tests expect refusals for depth or malformed form to leave crowded false, and refusals by
 * the counting bounds of XmlBounds to set it. The last test times crowded settings documents
 * against a full parse of 30,000 keys.
 */
#include "kesh/XmlText.h"
#include "support/CrowdedXml.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One table row: name labels the trace, text is the input, and accepted says whether a non-null
// result is expected.
struct Case
{
    const char* name;
    juce::String text;
    bool accepted;
};

// Builds a document whose depth equals levels; nested (2) gives "<a><a></a></a>", so nested (4)
// sits exactly at the depth limit of 4 used below.
juce::String nested (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}

TEST (KeshXmlText, AcceptsPlainDocumentsAndRefusesWhatTheParserCannotTakeSafely)
{
    const std::vector<Case> cases {
        { "plain document",
          "<?xml version=\"1.0\"?>\r\n<!-- c --><R a=\"&amp;&lt;&#65;&#x42;\" b='x<y'>t &gt; <![CDATA[<&>]]><?pi?><C/>< D ></D></R>", true },
        { "comment inside a tag", "<R <!-- c --> a=\"1\"/>", true },
        { "depth at the limit", nested (4), true },
        { "depth past the limit", nested (5), false },
        { "very deep", nested (200000), false },
        { "doctype", "<!DOCTYPE R><R/>", false },
        { "doctype with entities", "<!DOCTYPE R [<!ENTITY e \"&e;\">]><R>&e;</R>", false },
        { "unknown entity", "<R a=\"&e;\"/>", false },
        { "null character reference", "<R>&#0;</R>", false },
        { "reference past unicode", "<R>&#x110000;</R>", false },
        { "surrogate reference", "<R>&#xD800;</R>", false },
        { "unterminated comment", "<R><!-- </R>", false },
        { "unterminated cdata", "<R><![CDATA[ </R>", false },
        { "unterminated value", "<R a=\"1/>", false },
        { "unquoted value", "<R a=1/>", false },
        { "missing end tag", "<R><C>", false },
        { "bang element", "<R><!X/></R>", false },
        { "no root", "text only", false },
        { "empty", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The int overload takes only the depth limit.
        EXPECT_EQ (kesh::parseXmlText (c.text, 4) != nullptr, c.accepted);
        // Starts true so the check below proves the call clears the flag rather than leaving it
        // untouched.
        bool crowded = true;
        kesh::parseXmlText (c.text, kesh::XmlBounds { .maxDepth = 4 }, &crowded);
        EXPECT_FALSE (crowded) << "depth and form are no counting bounds";
    }

    // The first row is reparsed to check how its references and children come out, not just that
    // it is accepted.
    const auto xml = kesh::parseXmlText (cases[0].text, 4);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), "&<AB");
    EXPECT_EQ (xml->getNumChildElements(), 4); // two text runs, C and D
}

// Each case under the bounds given, and without them; what the bounds refuse is reported as crowded.
void expectBounded (const std::vector<Case>& cases, const kesh::XmlBounds& bounds)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts at the opposite of the expected value, so the check below fails unless the parser
        // writes the flag in both directions.
        bool crowded = c.accepted;
        EXPECT_EQ (kesh::parseXmlText (c.text, bounds, &crowded) != nullptr, c.accepted);
        EXPECT_EQ (crowded, ! c.accepted);
        // Without bounds every row must parse, so the rows refused above fail only because of the
        // bounds.
        EXPECT_NE (kesh::parseXmlText (c.text), nullptr) << "no bound unless asked for";
    }
}

TEST (KeshXmlText, BoundsCountAttributesInTheDocumentAndReferencesInOneValue)
{
    // At most three attributes in all, at most two references in one value.
    const std::vector<Case> cases {
        { "attributes at the bound", "<R a=\"1\"><C b=\"2\" c=\"3\"/></R>", true },
        { "attributes past the bound", "<R a=\"1\"><C b=\"2\" c=\"3\"/><C d=\"4\"/></R>", false },
        { "declaration not counted", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R a=\"1\" b=\"2\" c=\"3\"/>", true },
        { "references at the bound in each value", "<R a=\"&amp;&#65;\" b=\"&lt;x&gt;\"/>", true },
        { "references past the bound", "<R a=\"&amp;&#65;&#x42;\"/>", false },
        { "references in text not counted", "<R>&amp;&amp;&amp;&amp;</R>", true },
    };

    // Worked case: in "attributes past the bound", R has a and the two C elements have b, c and d,
    // which makes four attributes against three. The declaration's version and encoding are not
    // counted, which leaves R's three at the bound.
    expectBounded (cases, { .maxDepth = 4, .maxAttributes = 3, .maxReferencesPerValue = 2 });
}

// JUCE's parser copies a value's text read so far for every reference in it: what costs is, per reference, the
// bytes before it in its value, over the whole document.
TEST (KeshXmlText, BoundsCountTheBytesBeforeEachReferenceInAValue)
{
    // At most twelve bytes before references in all.
    const std::vector<Case> cases {
        { "twelve bytes before one reference", "<R a=\"0123456789ab&amp;\"/>", true },
        { "thirteen bytes before one reference", "<R a=\"0123456789abc&amp;\"/>", false },
        { "counted in one value after another", "<R a=\"012345&amp;\" b=\"0123456&amp;\"/>", false },
        { "counted in one element after another", "<R a=\"012345&amp;\"><C a=\"0123456&#65;\"/></R>", false },
        { "references first, then any text", "<R a=\"&amp;&#65;0123456789abcdefghij\"/>", true },
        { "a long value without references", "<R a=\"0123456789abcdefghijklmnopqrstuvwxyz\"/>", true },
        { "references in text not counted", "<R>0123456789abcdefghij&amp;&amp;</R>", true },
    };

    // Worked case: in "counted in one value after another", six bytes precede the reference in a
    // and seven in b, 13 in all against 12. In "references first", both references have zero bytes
    // before them, so the text after them is free.
    expectBounded (cases, { .maxBytesBeforeReferences = 12 });
}

TEST (KeshXmlText, BoundsCountDistinctNamesInTheDocumentAndAttributesOnOneElement)
{
    // At most four distinct names, at most two attributes on one element.
    const std::vector<Case> cases {
        { "names at the bound, each used again", "<R a=\"1\"><C a=\"2\" b=\"3\"/><C b=\"\"/></R>", true },
        { "a new tag name past the bound", "<R a=\"1\"><C a=\"2\" b=\"3\"/><D/></R>", false },
        { "a new attribute name past the bound", "<R a=\"1\"><C a=\"2\" b=\"3\"/><C c=\"4\"/></R>", false },
        { "names differing only in case", "<R a=\"1\" A=\"2\"><r/><C/></R>", false },
        { "the declaration not counted", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><C a=\"1\" b=\"2\"></C></R>", true },
        { "an element past its attribute bound", "<R a=\"1\" b=\"2\" c=\"3\"/>", false },
        { "one name repeated on an element past the bound", "<R a=\"1\" a=\"2\" a=\"3\"/>", false },
    };

    // Worked case: R, a, C and b make four names. A new D makes five. R, a, A and r count as four
    // distinct names because case differs, and C makes five.
    expectBounded (cases, { .maxNames = 4, .maxAttributesPerElement = 2 });
}

TEST (KeshXmlText, BoundsCountElementsInTheDocument)
{
    // At most three elements.
    const std::vector<Case> cases {
        { "elements at the bound", "<R><C><D/></C></R>", true },
        { "elements past the bound", "<R><C/><C/><C/></R>", false },
        { "text, comments and sections are no elements", "<R>t<!-- <C/> --><![CDATA[<C/>]]><?p <C/>?><C/>t<C/></R>", true },
    };

    // R, C and D make three elements. R with three C children makes four, since each repeat of a
    // tag is a new element.
    expectBounded (cases, { .maxElements = 3 });
}

// As a settings file is read. A file of 30,000 keys is parsed in full, in time linear in its size; a crowded one
// must be refused before JUCE's parser sees it, so in far less time than that, where the parser would take
// seconds.
TEST (KeshXmlText, CrowdedDocumentsAreRefusedAtOnceWhileThirtyThousandKeysLoad)
{
    using namespace crowdedXml;
    // The 30,000 keys use only four names, PROPERTIES, VALUE, name and val, and a depth of two, so
    // they fit these bounds.
    const kesh::XmlBounds bounds { .maxDepth = 8, .maxNames = 64, .maxAttributesPerElement = 64, .maxReferencesPerValue = 1024 };
    const auto settings = [] (const std::string& values) { return juce::String ("<PROPERTIES>" + values + "</PROPERTIES>"); };

    std::string keys, wide;
    for (int i = 0; i < 30000; ++i)
        keys += "<VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>";
    // 115,000 references in one value is far past the 1,024 references allowed per value.
    for (int i = 0; i < 115000; ++i)
        wide += "&#x10000;";

    // The plain parse's time is the yardstick each crowded refusal below must beat.
    const auto started = testTime::threadCpuMs();
    const auto plain = kesh::parseXmlText (settings (keys), bounds);
    const auto plainMs = testTime::threadCpuMs() - started;
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->getNumChildElements(), 30000);

    const std::vector<std::pair<const char*, juce::String>> crowded {
        { "one element of 150,000 names", settings (oneCrowdedElement ("VALUE", 150000)) },
        { "100,000 elements of distinct tags", settings (distinctTags (100000)) },
        { "60,000 elements of one distinct attribute each", settings (oneDistinctAttributeEach ("VALUE", 60000)) },
        { "115,000 references in one value", settings ("<VALUE name=\"k\" val=\"" + wide + "\"/>") },
    };

    for (const auto& [name, text] : crowded)
    {
        SCOPED_TRACE (name);
        bool wasCrowded = false;
        const auto start = testTime::threadCpuMs();
        // Each crowded document must come back null with the flag set, proving a counting bound
        // refused it.
        EXPECT_EQ (kesh::parseXmlText (text, bounds, &wasCrowded), nullptr);
        const auto ms = testTime::threadCpuMs() - start;
        EXPECT_TRUE (wasCrowded);
        // Faster than the full parse, which shows the refusal happened before the document was
        // parsed in full.
        EXPECT_LT (ms, plainMs) << "refused in " << ms << " ms; 30,000 keys parsed in " << plainMs << " ms";
    }
}
} // namespace
