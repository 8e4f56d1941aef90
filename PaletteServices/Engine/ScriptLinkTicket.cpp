/*
 * Prints a request's result and keeps a ticket's one-time settlement and its bounded reply list.
 * resolve stores the first result, cancels the reply timer and completes the source that value()
 * hands out; appendReply caps the replies that do not settle the ticket.
 */
#include "PaletteServices/Engine/ScriptLinkTicket.hpp"

#include "PaletteCore/Support/Overloaded.hpp"

#include <ostream>

namespace vexmoor {

std::string ScriptLinkResult::description() const {
    return std::visit(Overloaded{
                          [](const Done& d) {
                              return "done(tag: " + d.done.tag.description() +
                                     ", ok: " + (d.done.ok ? "true" : "false") +
                                     ", slot: " + (d.done.slot ? std::to_string(*d.done.slot) : "nil") + ")";
                          },
                          [](const Failed& f) {
                              return "failed(" + std::string(toString(f.code)) +
                                     ", detail: " + (f.detail ? "\"" + *f.detail + "\"" : "nil") + ")";
                          },
                          [](const Cancelled&) { return std::string("cancelled"); },
                      },
                      value_);
}

std::ostream& operator<<(std::ostream& out, const ScriptLinkResult& result) { return out << result.description(); }

void ScriptLinkTicket::resolve(Result result) {
    // A later result, such as a reply arriving after the time-out, returns here and leaves both
    // the result and the timer alone.
    if (result_) return;
    result_ = result;
    if (timeout_) {
        timeout_->cancel();
        timeout_.reset();
    }
    source_.setValue(std::move(result));
}

bool ScriptLinkTicket::appendReply(ScriptMessage message, bool settling) {
    // The settling message always goes in: callers look for it last.
    if (!settling && replies_.size() >= maxReplies) {
        ++droppedReplies_;
        return false;
    }
    replies_.push_back(std::move(message));
    return true;
}

}  // namespace vexmoor
