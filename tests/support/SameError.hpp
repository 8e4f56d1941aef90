#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <typeinfo>

namespace vexmoor::test {

// An error of a type none of ours knows, as a library would throw.
struct ForeignError : std::exception {
    const char* what() const noexcept override { return "a library's own error"; }
};

// Whether `copy`, caught where an error was handed over, is `original` as a
// catcher sees it: its exact type, its text and its payload.
template <class E>
void expectSameError(const std::exception& copy, const E& original) {
    ASSERT_EQ(typeid(copy).name(), std::string(typeid(E).name()));
    const auto& same = dynamic_cast<const E&>(copy);
    EXPECT_STREQ(same.what(), original.what());
    if constexpr (std::equality_comparable<E>) {
        EXPECT_TRUE(same == original);
    }
    if constexpr (std::derived_from<E, std::system_error>) {
        EXPECT_EQ(same.code(), original.code());
    }
    if constexpr (std::derived_from<E, std::filesystem::filesystem_error>) {
        EXPECT_EQ(same.path1(), original.path1());
        EXPECT_EQ(same.path2(), original.path2());
    }
}

}  // namespace vexmoor::test
