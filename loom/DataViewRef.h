#pragma once

#include <utility>

namespace Loom
{

// Holds one view: acquires it when it comes in, releases it when replaced or destroyed.
template <typename T, typename ViewType>
class DataViewRef
{
public:
    DataViewRef() noexcept = default;
    DataViewRef (ViewType* view) noexcept : held (view) { if (held != nullptr) held->acquire(); }
    DataViewRef (const DataViewRef& other) noexcept : DataViewRef (other.held) {}
    DataViewRef (DataViewRef&& other) noexcept : held (std::exchange (other.held, nullptr)) {}
    ~DataViewRef() { if (held != nullptr) held->release(); }

    // Acquire the new view, release the old one, then store the new one.
    DataViewRef& operator= (ViewType* view) noexcept
    {
        if (view != nullptr)
            view->acquire();
        if (held != nullptr)
            held->release();
        held = view;
        return *this;
    }

    DataViewRef& operator= (const DataViewRef& other) noexcept { return *this = other.held; }

    DataViewRef& operator= (DataViewRef&& other) noexcept
    {
        if (this != &other)
        {
            if (held != nullptr)
                held->release();
            held = std::exchange (other.held, nullptr);
        }
        return *this;
    }

    ViewType* get() const noexcept { return held; }
    ViewType* operator->() const noexcept { return held; }
    ViewType& operator*() const noexcept { return *held; }
    explicit operator bool() const noexcept { return held != nullptr; }

private:
    ViewType* held = nullptr;
};

} // namespace Loom
