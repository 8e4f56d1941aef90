#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vexmoor {

// The order people expect of names in a list: letters compared without
// regard to case by the rules of a locale, runs of digits by their value
// ("Take 2" before "Take 10"). Accents still count. Made once per sort;
// not thread safe.
class NaturalOrder {
public:
    // `locale` is an ICU locale name; empty means the process's locale
    // (LC_ALL, LC_COLLATE, LANG), "C" and "POSIX" the root rules.
    explicit NaturalOrder(std::string_view locale = {});
    ~NaturalOrder();
    NaturalOrder(NaturalOrder&&) noexcept;
    NaturalOrder& operator=(NaturalOrder&&) noexcept;

    // <0, 0, >0.
    int compare(std::string_view a, std::string_view b) const;
    bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

private:
    struct Collator;
    std::unique_ptr<Collator> collator_;
};

}  // namespace vexmoor
