'use strict';

// SysEx frames between the app and the script. The simulator's seam to the
// app is an object with `send(bytes)`; whatever carries frames in calls the
// simulation's `receiveFrame(bytes)` with whole frames, F0 to F7.

function hexFrame(bytes) {
    return bytes.map((b) => (b < 16 ? '0' : '') + b.toString(16).toUpperCase()).join('');
}

// "F0 7D 03 F7" or "F07D03F7"; null unless it is one whole frame.
function parseHexFrame(text) {
    const digits = text.replace(/\s+/g, '');
    if (digits.length === 0 || digits.length % 2 !== 0 || /[^0-9A-Fa-f]/.test(digits)) return null;
    const bytes = [];
    for (let i = 0; i < digits.length; i += 2) bytes.push(parseInt(digits.slice(i, i + 2), 16));
    if (bytes[0] !== 0xF0 || bytes[bytes.length - 1] !== 0xF7) return null;
    if (bytes.slice(1, -1).some((b) => b > 0x7F)) return null;
    return bytes;
}

// Frames as hex lines on a stream: the transport of the stdio mode.
class LineFrames {
    constructor(writeLine) {
        this.writeLine = writeLine;
    }
    send(bytes) {
        this.writeLine(hexFrame(bytes));
    }
}

module.exports = { hexFrame, parseHexFrame, LineFrames };
