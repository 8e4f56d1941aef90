#include "PaletteCore/Engine/ExecutionOutcome.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {

ExecutionOutcome ExecutionOutcome::failed(PaletteErrorCode code, std::optional<std::string> detail) {
    return Failed{code, std::move(detail)};
}

std::string ExecutionOutcome::description() const {
    return std::visit(
        Overloaded{
            [](const Done& d) { return CaseText("done").raw("slot", d.slot ? std::to_string(*d.slot) : "nil").str(); },
            [](const Failed& f) { return CaseText("failed").raw({}, toString(f.code)).add("detail", f.detail).str(); },
            [](const Cancelled&) { return CaseText("cancelled").str(); },
        },
        value_);
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::ExecutionOutcome>::operator()(const vexmoor::ExecutionOutcome& outcome) const noexcept {
    using vexmoor::hashFields;
    using O = vexmoor::ExecutionOutcome;
    return std::visit(vexmoor::Overloaded{
                          [](const O::Done& d) { return hashFields(O::Kind::done, d.slot); },
                          [](const O::Failed& f) { return hashFields(O::Kind::failed, f.code, f.detail); },
                          [](const O::Cancelled&) { return hashFields(O::Kind::cancelled); },
                      },
                      outcome.value());
}
