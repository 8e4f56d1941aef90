#!/usr/bin/env node
'use strict';

// Plays Cubase for a generated MIDI Remote script: loads the script with a
// stand-in for the host's MIDI Remote API, activates it and exchanges SysEx
// frames with whoever drives it. See README.md for the line protocol.

const fs = require('fs');
const path = require('path');
const readline = require('readline');
const vm = require('vm');

const { Cubase } = require('./lib/cubase');
const { Simulation } = require('./lib/api');
const { Recorder } = require('./lib/recorder');
const { LineFrames, parseHexFrame } = require('./lib/frames');

const USAGE = `usage: host-sim.js [--scenario FILE] [--idle-ms N] SCRIPT

  SCRIPT         the MIDI Remote script to load (a generated script, or the
                 template, which loads and does nothing)
  --scenario     a JSON file describing the Cubase to play (README.md)
  --idle-ms N    run an idle tick every N milliseconds; 0 runs them only on
                 "!idle" (default 20)`;

function parseArguments(argv) {
    const options = { scenario: null, idleMs: 20, script: null };
    for (let i = 0; i < argv.length; ++i) {
        const arg = argv[i];
        if (arg === '--help' || arg === '-h') {
            process.stdout.write(USAGE + '\n');
            process.exit(0);
        } else if (arg === '--scenario') {
            options.scenario = argv[++i];
        } else if (arg === '--idle-ms') {
            options.idleMs = Number(argv[++i]);
        } else if (!options.script && !arg.startsWith('--')) {
            options.script = arg;
        } else {
            fail('unexpected argument ' + arg);
        }
    }
    if (!options.script) fail('no script given');
    if (!Number.isFinite(options.idleMs) || options.idleMs < 0) fail('--idle-ms needs a number of milliseconds');
    return options;
}

function fail(message) {
    process.stderr.write('host-sim: ' + message + '\n' + USAGE + '\n');
    process.exit(2);
}

function writeLine(line) {
    process.stdout.write(line + '\n');
}

function loadScript(file, simulation, recorder) {
    const api = simulation.module();
    const sandbox = {
        require(name) {
            if (name === 'midiremote_api_v1') return api;
            throw new Error('module not available in the host: ' + name);
        },
        console: {
            log: (...args) => process.stderr.write('[script] ' + args.join(' ') + '\n'),
            error: (...args) => process.stderr.write('[script] ' + args.join(' ') + '\n'),
        },
    };
    vm.createContext(sandbox);
    try {
        vm.runInContext(fs.readFileSync(file, 'utf8'), sandbox, { filename: path.basename(file) });
        return true;
    } catch (e) {
        recorder.scriptError(e);
        return false;
    }
}

function parseJSONArgument(text, recorder) {
    try {
        return { value: JSON.parse(text) };
    } catch (e) {
        recorder.event({ event: 'error', message: 'not JSON: ' + text });
        return null;
    }
}

// One control line, without its "!".
function control(line, context) {
    const { simulation, cubase, recorder, idle } = context;
    const space = line.indexOf(' ');
    const word = space < 0 ? line : line.slice(0, space);
    const rest = space < 0 ? '' : line.slice(space + 1).trim();
    switch (word) {
        case 'idle': {
            const count = rest === '' ? 1 : parseInt(rest, 10);
            for (let i = 0; i < count; ++i) simulation.idle();
            break;
        }
        case 'sync':
            recorder.event({ event: 'sync', token: rest });
            break;
        case 'activate':
            if (simulation.detect()) simulation.activate();
            else recorder.event({ event: 'notDetected' });
            break;
        case 'deactivate':
            simulation.deactivate();
            break;
        case 'select':
            cubase.select(parseInt(rest, 10));
            break;
        case 'track': {
            const patch = parseJSONArgument(rest, recorder);
            if (patch) cubase.patchTrack(patch.value);
            break;
        }
        case 'transport': {
            const patch = parseJSONArgument(rest, recorder);
            if (patch) cubase.patchTransport(patch.value);
            break;
        }
        case 'slot': {
            const space2 = rest.indexOf(' ');
            const patch = space2 < 0 ? null : parseJSONArgument(rest.slice(space2 + 1), recorder);
            if (patch) cubase.patchSlot(parseInt(rest.slice(0, space2), 10), patch.value);
            break;
        }
        case 'pause':
            idle.pause();
            break;
        case 'resume':
            idle.resume();
            break;
        case 'report':
            recorder.emit(recorder.report(simulation, cubase));
            break;
        case 'quit':
            idle.pause();
            process.exit(0);
            break;
        default:
            recorder.event({ event: 'error', message: 'unknown control command: ' + word });
    }
}

function idleTimer(simulation, intervalMs) {
    let timer = null;
    const timerApi = {
        pause() {
            if (timer) clearInterval(timer);
            timer = null;
        },
        resume() {
            if (!timer && intervalMs > 0) timer = setInterval(() => simulation.idle(), intervalMs);
        },
    };
    timerApi.resume();
    return timerApi;
}

function main() {
    const options = parseArguments(process.argv.slice(2));
    const scenario = options.scenario ? JSON.parse(fs.readFileSync(options.scenario, 'utf8')) : {};
    const recorder = new Recorder((event) => writeLine('#' + JSON.stringify(event)));
    const cubase = new Cubase(scenario);
    const simulation = new Simulation(cubase, recorder);
    const frames = new LineFrames(writeLine);
    simulation.frameSink = (bytes) => frames.send(bytes);

    const loaded = loadScript(options.script, simulation, recorder);
    recorder.event(Object.assign({ event: 'loaded', ok: loaded }, simulation.summary()));
    if (simulation.detect()) simulation.activate();
    else recorder.event({ event: 'notDetected' });

    const idle = idleTimer(simulation, options.idleMs);
    const context = { simulation, cubase, recorder, idle };
    const input = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
    input.on('line', (raw) => {
        const line = raw.trim();
        if (line === '') return;
        if (line.startsWith('!')) {
            control(line.slice(1), context);
            return;
        }
        const bytes = parseHexFrame(line);
        if (bytes) simulation.receiveFrame(bytes);
        else recorder.event({ event: 'error', message: 'neither a frame nor a control line: ' + line });
    });
    input.on('close', () => idle.pause());
}

main();
