/*
 * Plays the script against a FakeTransport: each frame the transport sends reaches receive, which
 * decodes and records it. Pings, cancels and unknown ops are answered at once; other tagged
 * requests join a queue. Unless hold() paused it, the queue drains through answer, which uses the
 * test's answer for the op or defaultAnswer. Every reply is JSON text that replyFrames splits into
 * SysEx frames for the transport to deliver.
 */
#include "kit/FakeScript.hpp"

#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor::test {
namespace {

using Op = ScriptProtocol::Op;

// The script's chunk size: frames of 244 bytes.
constexpr std::size_t unitsPerChunk = 80;

// Reads `count` bytes as 7-bit groups, most significant first: the bytes 0x01 0x05 give 1 << 7 | 5
// = 133. The top bit of each byte is dropped.
std::int64_t groups(const MIDIFrame& frame, std::size_t at, int count) {
    std::int64_t value = 0;
    for (int k = 0; k < count; ++k) value = value << 7 | (frame[at + static_cast<std::size_t>(k)] & 0x7F);
    return value;
}

Json tagJSON(ScriptTag tag) { return tag.rawValue(); }

}  // namespace

// Scalars above U+FFFF become surrogate pairs: for U+10437, 0x437 >> 10 = 1 gives 0xD801, and
// 0x437 & 0x3FF = 0x37 gives 0xDC37.
std::vector<MIDIFrame> replyFrames(std::string_view json) {
    std::vector<char16_t> units;
    for (std::size_t pos = 0; pos < json.size();) {
        const char32_t scalar = unicode::decodeScalar(json, pos);
        if (scalar >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(scalar));
        }
    }
    std::vector<MIDIFrame> frames;
    std::size_t start = 0;
    // The do-while makes empty JSON text still yield one frame, marked last and carrying no units.
    do {
        const std::size_t end = std::min(units.size(), start + unitsPerChunk);
        // Only the chunk that reaches the end of the units is marked last. For 170 units the
        // chunks hold 80, 80 and 10 units, and only the third is marked last.
        MIDIFrame frame = {0xF0, ScriptProtocol::manufacturerID,
                           end == units.size() ? ScriptProtocol::replyLast : ScriptProtocol::replyMore};
        for (std::size_t i = start; i < end; ++i) {
            // Each unit takes three 7-bit bytes, the first holding bits 14 and 15. 80 units make
            // 240 bytes, plus the three header bytes and F7, giving 244.
            frame.push_back(static_cast<std::uint8_t>(units[i] >> 14));
            frame.push_back(static_cast<std::uint8_t>((units[i] >> 7) & 0x7F));
            frame.push_back(static_cast<std::uint8_t>(units[i] & 0x7F));
        }
        frame.push_back(0xF7);
        frames.push_back(std::move(frame));
        start = end;
    } while (start < units.size());
    return frames;
}

FakeScript::FakeScript(FakeTransport& transport) : transport_(transport) {
    hello.proto = ScriptProtocol::proto;
    hello.scriptRev = ScriptProtocol::scriptRev;
    hello.hash = "1234abcd";
    hello.insertSlots = 16;
    // The script takes over the transport's onSent. The destructor clears it, so the transport
    // never calls a destroyed script.
    transport_.onSent = [this](const MIDIFrame& frame) { receive(frame); };
}

FakeScript::~FakeScript() { transport_.onSent = nullptr; }

FakeScript::Request FakeScript::decode(const MIDIFrame& frame) {
    Request request{.frame = frame};
    // A frame that is too short or carries the wrong header keeps no op and no tag. receive then
    // records it and leaves it unanswered.
    if (frame.size() < 4 || frame[0] != 0xF0 || frame[1] != ScriptProtocol::manufacturerID) return request;
    request.rawOp = frame[2];
    request.op = ScriptProtocol::opFromRawValue(frame[2]);
    // A ping carries no tag, and a frame under 6 bytes is too short to hold one.
    if (request.op == Op::ping || frame.size() < 6) return request;
    // The tag is read from bytes 3 and 4. fromRawValue can refuse the value, which leaves the
    // request without a tag.
    request.tag = ScriptTag::fromRawValue(groups(frame, 3, 2));
    // The loop reads 2-byte tags from byte 5 while a full pair lies before the final byte, and it
    // skips unreadable tags. A 7-byte cancel therefore gets an empty list, which names nothing and
    // drops nothing, while a 6-byte plain cancel drops all held requests.
    if (request.op == Op::cancel && frame.size() > 6) {
        std::vector<ScriptTag> tags;
        for (std::size_t at = 5; at + 2 < frame.size(); at += 2)
            if (const auto tag = ScriptTag::fromRawValue(groups(frame, at, 2))) tags.push_back(*tag);
        request.cancelTags = std::move(tags);
    }
    return request;
}

void FakeScript::setAnswer(Op op, Answer answer) {
    // An empty std::function removes the custom answer, so the op falls back to defaultAnswer.
    if (answer)
        answers_[op] = std::move(answer);
    else
        answers_.erase(op);
}

void FakeScript::ignore(Op op) {
    // The request still leaves the queue but gets no reply.
    setAnswer(op, [](const Request&) { return std::vector<Json>{}; });
}

void FakeScript::hold() { holding_ = true; }

void FakeScript::release() {
    holding_ = false;
    while (answerNext()) {
    }
}

bool FakeScript::answerNext() {
    if (queue_.empty()) return false;
    // The request is taken off the queue before it is answered.
    const Request request = std::move(queue_.front());
    queue_.pop_front();
    answer(request);
    return true;
}

std::vector<ScriptTag> FakeScript::heldTags() const {
    std::vector<ScriptTag> tags;
    // Every queued request has a tag, because receive queues only tagged requests.
    for (const auto& request : queue_) tags.push_back(*request.tag);
    return tags;
}

void FakeScript::sendHello() { send(helloMessage(hello, "hello")); }

void FakeScript::sendBye() {
    // Held requests are dropped without any answer.
    queue_.clear();
    send(Json{{"t", "bye"}});
}

void FakeScript::send(const Json& message) { transport_.deliver(replyFrames(message.dump())); }

std::size_t FakeScript::pingCount() const {
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [](const Request& r) { return r.op == Op::ping; }));
}

void FakeScript::receive(const MIDIFrame& frame) {
    requests_.push_back(decode(frame));
    const Request& request = requests_.back();
    // Pings are recorded but never queued. pingCount counts them from requests_.
    if (request.op == Op::ping) {
        if (answersPings) send(helloMessage(hello, "pong"));
        return;
    }
    // An untagged frame that is not a ping is recorded and gets no answer.
    if (!request.tag) return;
    // A request with a tag but an op the protocol does not know is answered with the error
    // "obsoleteOp".
    if (!request.op) {
        send(error(request.tag, "obsoleteOp", "request not understood"));
        return;
    }
    if (request.op == Op::cancel) {
        // Cancels are answered at once, never queued.
        if (answers_.contains(Op::cancel))
            answer(request);
        else
            cancel(request);
        return;
    }
    queue_.push_back(request);
    // pending counts the queue including this request, so the second of two held requests is told
    // 2. When the script is not holding, the queue is empty after every receive, so "queued" is
    // sent only while holding.
    if (announcesQueue && queue_.size() > 1) send(queued(*request.tag, static_cast<std::int64_t>(queue_.size())));
    if (!holding_) release();
}

void FakeScript::cancel(const Request& request) {
    std::vector<ScriptTag> dropped;
    // A plain cancel has no cancelTags and drops every held request. A cancel with tags drops only
    // the requests it names. The reply lists the dropped tags in queue order.
    std::erase_if(queue_, [&](const Request& held) {
        const bool named = !request.cancelTags || std::find(request.cancelTags->begin(), request.cancelTags->end(),
                                                            *held.tag) != request.cancelTags->end();
        if (named) dropped.push_back(*held.tag);
        return named;
    });
    send(cancelled(*request.tag, dropped));
}

void FakeScript::answer(const Request& request) {
    // Queued requests always have a known op, so the dereference holds for them; cancel reaches
    // this only through a custom answer.
    const auto custom = answers_.find(*request.op);
    const auto replies = custom != answers_.end() ? custom->second(request) : defaultAnswer(request);
    for (const auto& reply : replies) send(reply);
}

std::vector<Json> FakeScript::defaultAnswer(const Request& request) const {
    const ScriptTag tag = *request.tag;
    switch (*request.op) {
        case Op::context:
            // The default context is epoch 1, settled.
            return {context(tag, 1, true), done(tag)};
        case Op::slots:
            return {slots(tag), done(tag)};
        case Op::pluginList:
            return {Json{{"t", "plugins"}, {"tag", tagJSON(tag)}, {"slot", 1}, {"from", 0}, {"total", 0},
                         {"entries", Json::array()}},
                    done(tag)};
        case Op::availability:
            return {Json{{"t", "availability"}, {"tag", tagJSON(tag)}, {"available", Json::array()},
                         {"unavailable", Json::array()}, {"unknown", Json::array()}},
                    done(tag)};
        case Op::inspect:
            return {Json{{"t", "inspect"}, {"tag", tagJSON(tag)}, {"slot", 1}, {"nodes", Json::array()}}, done(tag)};
        default:
            return {done(tag)};
    }
}

Json FakeScript::done(ScriptTag tag, bool ok, std::optional<std::int64_t> slot) {
    Json message{{"t", "done"}, {"tag", tagJSON(tag)}, {"ok", ok}};
    if (slot) message["slot"] = *slot;
    return message;
}

Json FakeScript::error(std::optional<ScriptTag> tag, std::optional<std::string> code,
                       std::optional<std::string> detail) {
    Json message{{"t", "error"}};
    if (tag) message["tag"] = tagJSON(*tag);
    if (code) message["code"] = *code;
    if (detail) message["detail"] = *detail;
    return message;
}

Json FakeScript::queued(ScriptTag tag, std::int64_t pending) {
    return Json{{"t", "queued"}, {"tag", tagJSON(tag)}, {"pending", pending}};
}

Json FakeScript::cancelled(ScriptTag tag, const std::vector<ScriptTag>& dropped) {
    Json tags = Json::array();
    for (const auto d : dropped) tags.push_back(tagJSON(d));
    return Json{{"t", "cancelled"}, {"tag", tagJSON(tag)}, {"dropped", tags}};
}

Json FakeScript::context(std::optional<ScriptTag> tag, std::int64_t epoch, bool settled) {
    // isFull is always true. The tag is left out for an unsolicited context.
    Json message{{"t", "ctx"}, {"isFull", true}, {"epoch", epoch}, {"settled", settled}};
    if (tag) message["tag"] = tagJSON(*tag);
    return message;
}

Json FakeScript::slots(ScriptTag tag) { return Json{{"t", "slots"}, {"tag", tagJSON(tag)}, {"slots", Json::array()}}; }

Json FakeScript::helloMessage(const ScriptHello& hello, std::string_view type) {
    Json message{{"t", type}};
    // Only fields that hold a value are written, and features and bindErrors are left out when
    // empty.
    const auto put = [&](const char* key, const auto& value) {
        if (value) message[key] = *value;
    };
    put("proto", hello.proto);
    put("scriptRev", hello.scriptRev);
    put("hash", hello.hash);
    put("hot", hello.hot);
    put("commands", hello.commands);
    put("maxId", hello.maxId);
    put("bankSize", hello.bankSize);
    put("insertSlots", hello.insertSlots);
    put("app", hello.app);
    put("version", hello.version);
    if (!hello.features.empty()) message["features"] = hello.features;
    if (!hello.bindErrors.empty()) message["bindErrors"] = hello.bindErrors;
    return message;
}

}  // namespace vexmoor::test
