'use strict';

const { hexFrame } = require('./frames');

// What the script did, streamed as events and kept for the report: commands
// it triggered, frames it sent, plug-ins it loaded or removed, host values
// it set and the errors it raised.
class Recorder {
    constructor(emit) {
        this.emit = emit;
        this.commands = [];
        this.framesSent = [];
        this.framesReceived = 0;
        this.pluginChanges = [];
        this.hostValues = [];
        this.errors = [];
    }

    event(event) {
        if (event.event === 'pluginSet' || event.event === 'pluginReset') this.pluginChanges.push(event);
        if (event.event === 'hostValue') this.hostValues.push(event);
        if (event.event === 'error') this.errors.push(event.message);
        this.emit(event);
    }

    command(category, name, page) {
        const event = { event: 'command', category, name, page };
        this.commands.push({ category, name, page });
        this.emit(event);
    }

    frameSent(bytes) {
        this.framesSent.push(hexFrame(bytes));
    }

    frameReceived() {
        this.framesReceived += 1;
    }

    scriptError(error) {
        const message = error && error.message ? error.message : String(error);
        this.errors.push(message);
        this.emit({ event: 'scriptError', message, stack: error && error.stack ? String(error.stack) : undefined });
    }

    report(simulation, cubase) {
        return Object.assign({ event: 'report' }, simulation.summary(), {
            commands: this.commands,
            pluginChanges: this.pluginChanges,
            hostValues: this.hostValues,
            framesReceived: this.framesReceived,
            framesSent: this.framesSent,
            errors: this.errors,
            host: cubase.summary(),
        });
    }
}

module.exports = { Recorder };
