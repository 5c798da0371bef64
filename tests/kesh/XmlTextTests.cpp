#include "kesh/XmlText.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Case
{
    const char* name;
    juce::String text;
    bool accepted;
};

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
        EXPECT_EQ (kesh::parseXmlText (c.text, 4) != nullptr, c.accepted);
    }

    const auto xml = kesh::parseXmlText (cases[0].text, 4);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), "&<AB");
    EXPECT_EQ (xml->getNumChildElements(), 4); // two text runs, C and D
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

    const kesh::XmlBounds bounds { 4, 3, 2 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (kesh::parseXmlText (c.text, bounds) != nullptr, c.accepted);
        EXPECT_NE (kesh::parseXmlText (c.text), nullptr) << "no bound unless asked for";
    }
}
} // namespace
