#pragma once

#include "PaletteCore/Async/CompletionSource.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Protocol/ScriptMessage.hpp"
#include "PaletteCore/Protocol/ScriptRequest.hpp"
#include "PaletteServices/Engine/EngineScheduler.hpp"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vexmoor {

// How one request to the script ended. Prints as done(tag: 5, ok: true,
// slot: nil), failed(timeout, detail: "no reply") or cancelled.
class ScriptLinkResult {
public:
    // The script confirmed the request; `ok` is always true here.
    struct Done {
        ScriptDone done;
        friend bool operator==(const Done&, const Done&) = default;
    };
    struct Failed {
        PaletteErrorCode code = PaletteErrorCode::notConnected;
        std::optional<std::string> detail;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    // The script dropped the request from its queue.
    struct Cancelled {
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };
    using Value = std::variant<Done, Failed, Cancelled>;
    enum class Kind { done, failed, cancelled };

    ScriptLinkResult(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>)
        ScriptLinkResult(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    static ScriptLinkResult done(ScriptDone done) { return Done{std::move(done)}; }
    static ScriptLinkResult failed(PaletteErrorCode code, std::optional<std::string> detail = std::nullopt) {
        return Failed{code, std::move(detail)};
    }
    static ScriptLinkResult cancelled() { return Cancelled{}; }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    std::string description() const;

    friend bool operator==(const ScriptLinkResult&, const ScriptLinkResult&) = default;

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& out, const ScriptLinkResult& result);

// One request sent to the script and what became of it: settled exactly
// once, by the script's answer, its reply timer, a failure when sending, or
// a failure of the whole link. Main thread only; made and settled by the
// script link.
class ScriptLinkTicket {
public:
    using Result = ScriptLinkResult;

    // Tagged replies kept per ticket; the script sends a few, a long
    // plug-in list a few hundred. Past this they are dropped and counted.
    static constexpr std::size_t maxReplies = 4096;

    ScriptLinkTicket(std::optional<ScriptTag> tag, const ScriptRequest& request, std::size_t queuePosition)
        : tag_(tag), request_(request), queuePosition_(queuePosition) {}
    ScriptLinkTicket(const ScriptLinkTicket&) = delete;
    ScriptLinkTicket& operator=(const ScriptLinkTicket&) = delete;

    // The tag sent with the request. Absent only when every tag was in use:
    // such a request was never sent and failed with queueFull.
    const std::optional<ScriptTag>& tag() const { return tag_; }
    const ScriptRequest& request() const { return request_; }
    // Requests other than cancels in flight when this one was sent.
    std::size_t queuePosition() const { return queuePosition_; }
    // The tagged messages received while in flight, in arrival order; the
    // message that settled the ticket under its own tag comes last.
    const std::vector<ScriptMessage>& replies() const { return replies_; }
    std::size_t droppedReplyCount() const { return droppedReplies_; }
    const std::optional<Result>& result() const { return result_; }
    bool isPending() const { return !result_.has_value(); }

    // The result, at once when there is one. Every ticket settles, so
    // there is no time-out of its own; several may await it, and they go
    // on in the order they began to wait, on a later turn of their
    // executor.
    SharedTask<Result> value() const { return source_.task(); }

private:
    friend class ScriptLink;

    // The first result wins; later ones do nothing.
    void resolve(Result result);
    // False when the reply was dropped for being one too many.
    bool appendReply(ScriptMessage message, bool settling);

    const std::optional<ScriptTag> tag_;
    const ScriptRequest request_;
    const std::size_t queuePosition_;
    std::vector<ScriptMessage> replies_;
    std::size_t droppedReplies_ = 0;
    std::optional<Result> result_;
    CompletionSource<Result> source_;
    std::optional<ScheduledAction> timeout_;
};

}  // namespace vexmoor
