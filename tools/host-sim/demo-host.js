#!/usr/bin/env node
'use strict';
// Plays a running Cubase for the real app, for the demo and the end-to-end
// tests: announces itself the way a running host does (see the app's
// PaletteServices/Cubase/AppAnnouncement.hpp), runs the installed MIDI
// Remote script in host-sim.js, and carries the script's SysEx frames to and
// from the app's MIDI bridge socket ("midi.sock" in the data folder). It
// prints one line per thing Cubase did ("Cubase ran: Edit › Undo") and
// removes its announcement when it ends (SIGTERM or SIGINT).
//
//   node demo-host.js [--version 15.0.20] [--scenario FILE] [--data DIR] [--script FILE]
//
// Without --data and --script it takes the development build's folders
// under $XDG_DATA_HOME (or ~/.local/share) and $HOME.

const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const USAGE = 'usage: demo-host.js [--version V] [--scenario FILE] [--data DIR] [--script FILE]';

function parseArguments(argv) {
    const home = process.env.HOME || os.homedir();
    const dataHome = process.env.XDG_DATA_HOME || path.join(home, '.local', 'share');
    const options = {
        version: '15.0.20',
        scenario: null,
        data: path.join(dataHome, 'VexmoorDev'),
        script: path.join(home, 'Documents', 'Steinberg', 'Cubase', 'MIDI Remote', 'Driver Scripts', 'Local',
                          'Tesk', 'VexmoorDev', 'Tesk_VexmoorDev.js'),
    };
    for (let i = 0; i < argv.length; i += 2) {
        const key = argv[i].replace(/^--/, '');
        if (!(key in options) || i + 1 >= argv.length) throw new Error(USAGE);
        options[key] = argv[i + 1];
    }
    if (!/^\d+(\.\d+)*$/.test(options.version)) throw new Error('the version must be digits and dots');
    return options;
}

// The announcement: <pid>.json in $XDG_RUNTIME_DIR/vexmoor/apps, written
// whole through a hidden sibling, with the start time the monitor checks.
function announce(version) {
    const runtime = process.env.XDG_RUNTIME_DIR;
    if (!runtime) throw new Error('XDG_RUNTIME_DIR is not set: nothing can announce a running host');
    const folder = path.join(runtime, 'vexmoor', 'apps');
    for (const dir of [path.join(runtime, 'vexmoor'), folder]) {
        fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
        fs.chmodSync(dir, 0o700);
    }
    // Field 22 of /proc/self/stat, counted after the command's closing ")".
    const stat = fs.readFileSync('/proc/self/stat', 'utf8');
    const startTime = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
    const major = version.split('.')[0];
    const record = {
        bundleIdentifier: `com.steinberg.cubase${major}`,
        shortVersion: version,
        bundlePath: path.resolve(__dirname),
        startTime,
    };
    const file = path.join(folder, `${process.pid}.json`);
    const temporary = path.join(folder, `.${process.pid}.json.tmp`);
    fs.writeFileSync(temporary, JSON.stringify(record), { mode: 0o600 });
    fs.renameSync(temporary, file);
    return file;
}

// A socket path longer than an address holds (103 bytes, the limit the app
// keeps to) is reached through its folder's descriptor, as
// /proc/self/fd/N/<name>, which Linux resolves: node would cut the path
// short and connect to nothing there.
function connectSocket(file) {
    if (Buffer.byteLength(file) <= 103) return net.connect(file);
    const folder = fs.openSync(path.dirname(file), fs.constants.O_RDONLY | fs.constants.O_DIRECTORY);
    let held = true;
    const release = () => {
        if (held) fs.closeSync(folder);
        held = false;
    };
    const socket = net.connect(`/proc/self/fd/${folder}/${path.basename(file)}`);
    socket.once('connect', release);
    socket.once('close', release);
    return socket;
}

function hexOf(bytes) {
    return Buffer.from(bytes).toString('hex').toUpperCase();
}

function main() {
    const options = parseArguments(process.argv.slice(2));
    const announcement = announce(options.version);
    let simulator = null;
    let socket = null;
    let stopping = false;
    const pending = [];  // the script's frames while the app's ports are closed
    let partial = [];

    const stop = (code) => {
        if (stopping) return;
        stopping = true;
        try { fs.unlinkSync(announcement); } catch (e) { /* already gone */ }
        if (simulator) simulator.kill('SIGTERM');
        if (socket) socket.destroy();
        process.exit(code);
    };
    process.on('SIGTERM', () => stop(0));
    process.on('SIGINT', () => stop(0));
    process.on('exit', () => { try { fs.unlinkSync(announcement); } catch (e) { /* gone */ } });

    const toApp = (line) => {
        const bytes = Buffer.from(line, 'hex');
        if (socket) socket.write(bytes);
        else if (pending.length < 256) pending.push(bytes);
    };

    const report = (record) => {
        switch (record.event) {
            case 'activated': console.log('Cubase loaded the script'); break;
            case 'command': console.log(`Cubase ran: ${record.category} › ${record.name}`); break;
            case 'pluginSet':
                console.log(`Cubase ${record.accepted ? 'inserted' : 'refused'} ${record.uid} in slot ${record.slot}`);
                break;
            case 'pluginReset': console.log(`Cubase cleared slot ${record.slot}`); break;
            case 'scriptError': console.log(`the script failed: ${record.message}`); break;
            case 'notDetected': console.log('Cubase did not detect the script'); break;
            default: break;
        }
    };

    // The app opens its ports again after a restart: keep trying.
    const connect = () => {
        if (stopping) return;
        let candidate;
        try {
            candidate = connectSocket(path.join(options.data, 'midi.sock'));
        } catch (e) {
            // No data folder yet.
            setTimeout(connect, 200);
            return;
        }
        candidate.on('connect', () => {
            socket = candidate;
            partial = [];
            while (pending.length) socket.write(pending.shift());
        });
        candidate.on('data', (chunk) => {
            for (const byte of chunk) {
                if (byte === 0xF0) partial = [];
                partial.push(byte);
                if (byte === 0xF7) {
                    if (simulator && partial[0] === 0xF0) simulator.stdin.write(hexOf(partial) + '\n');
                    partial = [];
                }
            }
        });
        candidate.on('error', () => {});
        candidate.on('close', () => {
            if (socket === candidate) socket = null;
            setTimeout(connect, 200);
        });
    };

    // The script exists once `vexmoor generate --install` or the app wrote it.
    const startSimulator = () => {
        if (stopping) return;
        if (!fs.existsSync(options.script)) {
            setTimeout(startSimulator, 200);
            return;
        }
        const args = [path.join(__dirname, 'host-sim.js'), '--idle-ms', '20'];
        if (options.scenario) args.push('--scenario', options.scenario);
        args.push(options.script);
        simulator = spawn(process.execPath, args, { stdio: ['pipe', 'pipe', 'inherit'] });
        let buffered = '';
        simulator.stdout.on('data', (chunk) => {
            buffered += chunk.toString('utf8');
            let end;
            while ((end = buffered.indexOf('\n')) >= 0) {
                const line = buffered.slice(0, end).trim();
                buffered = buffered.slice(end + 1);
                if (!line) continue;
                if (line[0] === '#') {
                    try { report(JSON.parse(line.slice(1))); } catch (e) { /* not ours to judge */ }
                } else {
                    toApp(line);
                }
            }
        });
        simulator.on('exit', (code) => stop(code === 0 ? 0 : 1));
        console.log(`Cubase ${options.version} is running (pid ${process.pid})`);
        connect();
    };
    startSimulator();
}

try {
    main();
} catch (error) {
    process.stderr.write(`demo-host: ${error.message}\n`);
    process.exit(2);
}
