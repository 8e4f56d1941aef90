#pragma once

#include "PaletteCore/Protocol/ScriptHello.hpp"
#include "PaletteCore/Protocol/ScriptProtocol.hpp"
#include "PaletteCore/Protocol/ScriptTag.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "kit/FakeTransport.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace vexmoor::test {

// The MIDI Remote script on the far side of a FakeTransport, small and in
// C++: it reads every frame the app sends and answers as the real script
// does, in chunked reply frames that reach the app on a later turn.
//
// - A ping is answered with a pong of `hello`, unless `answersPings` is
//   false.
// - cancel and cancelTags are answered at once with "cancelled", dropping
//   the held requests they name (all of them for cancel).
// - Every other tagged request joins the queue; a request that finds
//   others before it is told "queued". Unless the script holds, the queue
//   is answered at once, each request with the replies of its op's answer:
//   by default data ("ctx", "slots", "plugins", "availability", "inspect")
//   where the op asks for it, then "done".
// - hold() keeps requests in the queue until release() or answerNext().
class FakeScript {
public:
    // One frame the app sent.
    struct Request {
        MIDIFrame frame;
        std::uint8_t rawOp = 0;
        std::optional<ScriptProtocol::Op> op;
        std::optional<ScriptTag> tag;
        // The tags a cancelTags names; none for a plain cancel.
        std::optional<std::vector<ScriptTag>> cancelTags;
    };
    // The reply messages for one request, as JSON objects, in order. An
    // empty list leaves the request without an answer.
    using Answer = std::function<std::vector<Json>(const Request&)>;

    // Hears what the transport sends from now on; the script must not
    // outlive the transport.
    explicit FakeScript(FakeTransport& transport);
    ~FakeScript();
    FakeScript(const FakeScript&) = delete;
    FakeScript& operator=(const FakeScript&) = delete;

    // What pong and hello carry: protocol 2, script revision 3, 16 insert
    // slots, hash "1234abcd".
    ScriptHello hello;
    bool answersPings = true;
    // Whether a request that finds others before it is told "queued".
    bool announcesQueue = true;

    // Replaces the answer of one op; an empty answer restores the default.
    void setAnswer(ScriptProtocol::Op op, Answer answer);
    // Leaves requests of the op unanswered: they time out.
    void ignore(ScriptProtocol::Op op);

    void hold();
    // Answers every held request in order and stops holding.
    void release();
    // Answers the oldest held request; false when none is held.
    bool answerNext();
    std::vector<ScriptTag> heldTags() const;

    // Unsolicited messages.
    void sendHello();
    void sendBye();
    void send(const Json& message);

    // Every frame received, oldest first.
    const std::vector<Request>& requests() const { return requests_; }
    std::size_t pingCount() const;

    // Reply bodies for answers.
    static Json done(ScriptTag tag, bool ok = true, std::optional<std::int64_t> slot = std::nullopt);
    static Json error(std::optional<ScriptTag> tag, std::optional<std::string> code,
                      std::optional<std::string> detail = std::nullopt);
    static Json queued(ScriptTag tag, std::int64_t pending);
    static Json cancelled(ScriptTag tag, const std::vector<ScriptTag>& dropped);
    static Json context(std::optional<ScriptTag> tag, std::int64_t epoch, bool settled);
    static Json slots(ScriptTag tag);
    static Json helloMessage(const ScriptHello& hello, std::string_view type);

    // A frame read the way the script reads it.
    static Request decode(const MIDIFrame& frame);

private:
    void receive(const MIDIFrame& frame);
    void answer(const Request& request);
    void cancel(const Request& request);
    std::vector<Json> defaultAnswer(const Request& request) const;

    FakeTransport& transport_;
    std::vector<Request> requests_;
    std::deque<Request> queue_;
    bool holding_ = false;
    std::map<ScriptProtocol::Op, Answer> answers_;
};

// The frames the script sends for one message: its JSON text as UTF-16
// units, 80 to a chunk, every chunk but the last marked as to be
// continued.
std::vector<MIDIFrame> replyFrames(std::string_view json);

}  // namespace vexmoor::test
