#pragma once

#include <utility>
#include <vector>

namespace vexmoor {

// Per-keystroke code keeps the inner buffers of elements it cleared in a
// `spare` list and takes them back here, so refilling allocates nothing once
// the buffers have grown.

// The last element of `spare` moved to the end of `into`, or a new one.
template <class T>
T& appendReusing(std::vector<T>& into, std::vector<T>& spare) {
    if (spare.empty()) return into.emplace_back();
    into.push_back(std::move(spare.back()));
    spare.pop_back();
    return into.back();
}

}  // namespace vexmoor
