#pragma once

#include <cstddef>
#include <utility>
#include <variant>

namespace Loom
{

// The runtime's wrong-kind error; its text is the variant library's own.
class BadVariantAccess : public std::bad_variant_access
{
public:
    const char* what() const noexcept override { return "bad_variant_access"; }
};

[[noreturn]] inline void throwBadVariantAccess() { throw BadVariantAccess(); }

// std::get that raises BadVariantAccess on a wrong or valueless alternative.
template <std::size_t I, typename Variant>
decltype (auto) checkedGet (Variant&& v)
{
    if (v.index() != I)
        throwBadVariantAccess();
    return *std::get_if<I> (&v);
}

template <typename T, typename Variant>
decltype (auto) checkedGet (Variant&& v)
{
    auto* p = std::get_if<T> (&v);
    if (p == nullptr)
        throwBadVariantAccess();
    return *p;
}

} // namespace Loom
