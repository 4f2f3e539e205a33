// A reply of the X server as xcb hands it over, freed with free() when it goes.
#pragma once

#include <cstdlib>
#include <memory>

namespace kelvaro::ui {

struct FreeXcbReply {
    void operator()(void* reply) const { std::free(reply); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, FreeXcbReply>;

}  // namespace kelvaro::ui
