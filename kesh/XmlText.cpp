/*
 * Refuses XML text before JUCE's parser sees it unless a single forward walk, without recursion,
 * finds a plain document inside the given bounds. Only then does juce::parseXML get the text.
 * PlainXmlCheck holds a cursor into the text and a few counters. document() passes the prolog and
 * calls elements(), which keeps nesting as a count while startTag, quotedValue, text and entity
 * consume each piece. A check's cursor and counters are never reset, so each object serves one
 * walk.
 */
#include "kesh/XmlText.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace kesh
{
namespace
{
// Walks the text the way JUCE's parser will, without recursion, and gives up on anything the parser
// would only get through by error recovery. Passing text therefore parses with bounded depth. The
// counting bounds are kept in one pass too: names go into a hash set that stops growing at its bound.
class PlainXmlCheck
{
public:
    PlainXmlCheck (const juce::String& text, const XmlBounds& boundsToKeep) : p (text.getCharPointer()), bounds (boundsToKeep) {}

    bool document()
    {
        // Leading blanks, comments and processing instructions (an XML declaration among them) are
        // passed over first. The root must then open with '<'. A "<!" left at that point, as in a
        // DOCTYPE, is refused.
        if (! skipSpace() || *p != '<' || p[1] == '!')
            return false;

        return elements();
    }

    // Whether the text was given up for passing a counting bound.
    bool crowded = false;

private:
    using Ptr = juce::String::CharPointerType;

    Ptr p;
    XmlBounds bounds;
    int depth = 0;
    int elementCount = 0;
    int attributes = 0;
    juce::int64 bytesBeforeReferences = 0;
    // These are views into the text's own buffer, so the text must outlive the check.
    std::unordered_set<std::string_view> names;

    bool within (juce::int64 count, juce::int64 bound) noexcept
    {
        // Each call overwrites crowded. A failed bound ends the walk at once, so crowded stays
        // true only when a counting bound was the reason. A bound of 0 or less never fails.
        crowded = bound > 0 && count > bound;
        return ! crowded;
    }

    static bool isNameChar (juce::juce_wchar c) noexcept
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startsWith (const char* ascii) const noexcept
    {
        return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), (int) std::strlen (ascii)) == 0;
    }

    // Moves past the next occurrence of ascii; false when there is none.
    bool skipPast (const char* ascii) noexcept
    {
        const auto at = p.indexOf (juce::CharPointer_ASCII (ascii));

        if (at < 0)
            return false;

        p += at + (int) std::strlen (ascii);
        return true;
    }

    // The parser's idea of white space also covers comments and processing instructions.
    bool skipSpace() noexcept
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();

            // The loop repeats so that blanks between several comments or instructions are all
            // consumed. One left unterminated refuses the text.
            if (startsWith ("<!--"))
            {
                p += 4;

                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                p += 2;

                if (! skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // Moves past a name (at least one character is there), counting it when it is new.
    bool name()
    {
        const auto* start = p.getAddress();

        while (isNameChar (*p))
            ++p;

        if (bounds.maxNames <= 0)
            return true;

        // A name seen before is not inserted again, so the size counts distinct names. Each view
        // covers the name's bytes in the text.
        names.emplace (start, (size_t) (p.getAddress() - start));
        return within ((int) names.size(), bounds.maxNames);
    }

    bool digits (int base, int maxDigits, juce::int64& value) noexcept
    {
        int count = 0;

        // Only digits of the base may come before the ';', at most 6 hex or 7 decimal. That keeps
        // value small yet still admits 0x10ffff. "&#x41;" gives 65, and a reference whose leading
        // zeros push it past the limit is refused.
        for (; *p != ';'; ++p)
        {
            const int digit = base == 16 ? juce::CharacterFunctions::getHexDigitValue (*p)
                                         : ((*p >= '0' && *p <= '9') ? (int) (*p - '0') : -1);

            if (digit < 0 || ++count > maxDigits)
                return false;

            value = value * base + digit;
        }

        ++p;
        return count > 0;
    }

    // At '&': only what the parser expands without looking at a DTD.
    bool entity() noexcept
    {
        ++p;

        // Named entities match ignoring case, so "&AMP;" passes as well.
        for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (named);

            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (named), length) == 0)
            {
                p += length;
                return true;
            }
        }

        if (*p != '#')
            return false;

        ++p;
        juce::int64 code = 0;
        const bool hex = (*p == 'x' || *p == 'X');

        if (hex)
            ++p;

        if (! digits (hex ? 16 : 10, hex ? 6 : 7, code))
            return false;

        // Zero, values above 0x10ffff and the UTF-16 surrogate range 0xD800 to 0xDFFF are refused.
        return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    }

    bool quotedValue()
    {
        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return false;

        int references = 0;
        const auto* start = (++p).getAddress();

        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (c == quote)
            {
                ++p;
                return true;
            }

            if (c == '&')
            {
                // Adds the bytes of the value before this reference. For the value ab&amp;c&lt;
                // the first '&' adds 2 and the second adds 8, 10 in all, with 2 references.
                bytesBeforeReferences += p.getAddress() - start;

                if (! within (++references, bounds.maxReferencesPerValue)
                    || ! within (bytesBeforeReferences, bounds.maxBytesBeforeReferences) || ! entity())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    // At '<' of a start tag: the tag itself. Sets opened when it has content to follow.
    bool startTag (bool& opened)
    {
        ++p;

        // Space, as skipSpace sees it, may sit between '<' and the name, but a name must then
        // follow.
        if (! isNameChar (*p) && (! skipSpace() || ! isNameChar (*p)))
            return false;

        if (! within (++elementCount, bounds.maxElements) || ! name())
            return false;

        // attributesHere equals the number of the attribute being read, so the nth attribute of
        // this element is checked against the per-element bound as n.
        for (int attributesHere = 1;; ++attributesHere)
        {
            if (! skipSpace())
                return false;

            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                opened = false;
                return true;
            }

            if (*p == '>')
            {
                ++p;
                opened = true;
                return true;
            }

            // Each attribute needs a name, '=' and a quoted value; a bare name is refused.
            if (! isNameChar (*p) || ! within (++attributes, bounds.maxAttributes)
                || ! within (attributesHere, bounds.maxAttributesPerElement) || ! name())
                return false;

            if (! skipSpace() || *p != '=')
                return false;

            ++p;

            if (! skipSpace() || ! quotedValue())
                return false;
        }
    }

    bool text()
    {
        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (c == '<')
            {
                // Any '<' other than a comment start ends the text run. It returns with the cursor
                // on that '<' for elements() to judge.
                if (! startsWith ("<!--"))
                    return true;

                p += 4;

                if (! skipPast ("-->"))
                    return false;
            }
            else if (c == '&')
            {
                if (! entity())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    // From the root's start tag to its end tag, keeping the open elements as a count.
    bool elements()
    {
        bool opened = false;

        if (! startTag (opened))
            return false;

        if (! opened)
            return true;

        // depth counts open elements, with the root as 1. End tags only lower it; their names are
        // not compared.
        depth = 1;

        while (depth > 0)
        {
            // Checked at every step, so with maxDepth 32 a 33rd level of open elements is refused
            // on the step after its start tag. A self-closing child at level 32 passes.
            if (depth > bounds.maxDepth || ! skipSpace())
                return false;

            if (*p != '<')
            {
                if (! text())
                    return false;
            }
            else if (p[1] == '/')
            {
                if (! skipPast (">"))
                    return false;

                --depth;
            }
            else if (startsWith ("<![CDATA["))
            {
                p += 9;

                if (! skipPast ("]]>"))
                    return false;
            }
            else
            {
                // Any other "<!" construct is refused. A self-closing child leaves depth
                // unchanged.
                if (p[1] == '!' || ! startTag (opened))
                    return false;

                if (opened)
                    ++depth;
            }
        }

        return true;
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, int maxDepth)
{
    // Only the depth bound is set. The counting bounds stay 0, which means unbounded.
    XmlBounds bounds;
    bounds.maxDepth = maxDepth;
    return parseXmlText (text, bounds);
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, const XmlBounds& bounds, bool* crowded)
{
    PlainXmlCheck check (text, bounds);
    const bool plain = check.document();

    if (crowded != nullptr)
        *crowded = ! plain && check.crowded;

    if (! plain)
        return {};

    return juce::parseXML (text);
}

bool isPlainXml (const juce::String& text, const XmlBounds& bounds)
{
    return PlainXmlCheck (text, bounds).document();
}
} // namespace kesh
