#pragma once

#include <cstddef>

// Strict UTF-8 test for untrusted bytes before JUCE turns them into strings: no overlong forms,
// no surrogates, nothing past U+10FFFF, no sequence cut short. Zero bytes count as characters.
bool isValidUtf8 (const char* data, std::size_t size) noexcept;
