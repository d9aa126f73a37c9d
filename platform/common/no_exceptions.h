// The boundary of the layer's entry points: no C++ exception crosses it. A failed allocation inside an entry
// point becomes the API's out-of-memory result; anything else thrown (a library's error) its plain failure.
#pragma once

#include <new>

namespace platform::common
{

// Returns body(); if it throws, on_failure(true) for std::bad_alloc, on_failure(false) for anything else.
template <typename Body, typename OnFailure>
auto without_exceptions(Body&& body, OnFailure&& on_failure) noexcept -> decltype(body())
{
    try
    {
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return on_failure(true);
    }
    catch (...)
    {
        return on_failure(false);
    }
}

} // namespace platform::common
