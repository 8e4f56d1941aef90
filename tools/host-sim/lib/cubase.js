'use strict';

// The Cubase the simulator plays: tracks with insert slots, a transport, a
// plug-in manager with collections and the host version that decides which
// parts of the MIDI Remote API exist. Plain state plus change notices; the
// API layer turns notices into the callbacks a script sees.

const DEFAULT_SCENARIO = {
    app: 'Cubase',
    version: '15.0.20',
    insertSlots: 16,
    // MIDI ports the host offers; detection matches against these names.
    ports: { inputs: ['Vexmoor', 'Vexmoor Dev'], outputs: ['Vexmoor', 'Vexmoor Dev'] },
    // Whether the script's input sees SysEx frames with F0 and F7 ("full")
    // or without them ("stripped"); the host's documentation leaves it open.
    sysexFraming: 'full',
    transport: { play: false, rec: false, cycle: false, metronome: false },
    selected: 0,
    tracks: [
        {
            uid: 'track-1',
            name: 'Audio 01',
            type: 'AudioChannel',
            color: [0.2, 0.4, 0.8, 1],
            inserts: [],
        },
    ],
    collections: [],
    activeCollection: 0,
    // Plug-in uids whose insertion Cubase refuses.
    refusedPlugins: [],
    // [category, name] pairs Cubase cannot perform now, and ones it refuses to bind.
    unavailableCommands: [],
    unbindableCommands: [],
};

const TRACK_SWITCHES = ['mute', 'solo', 'rec', 'monitor', 'editor', 'instrument'];
const TRANSPORT_SWITCHES = ['play', 'rec', 'cycle', 'metronome'];
const SLOT_SWITCHES = ['on', 'bypass', 'edit'];

function versionParts(text) {
    return String(text).split('.').map((part) => parseInt(part, 10) || 0);
}

function versionAtLeast(text, wanted) {
    const parts = versionParts(text);
    for (let i = 0; i < wanted.length; ++i) {
        const a = parts[i] || 0;
        if (a !== wanted[i]) return a > wanted[i];
    }
    return true;
}

// The MIDI Remote API version a host version carries.
function apiLevelOf(version) {
    if (!versionAtLeast(version, [13, 0, 0])) return '1.0';
    if (!versionAtLeast(version, [13, 0, 50])) return '1.1';
    if (!versionAtLeast(version, [15, 0, 20])) return '1.2';
    return '1.3';
}

function sameCommand(pair, category, name) {
    return Array.isArray(pair) && pair[0] === category && pair[1] === name;
}

function normalizedUID(uid) {
    return String(uid).replace(/[^0-9A-Fa-f]/g, '').toUpperCase();
}

// Scenario lists are checked up front, so a malformed scenario fails with
// its key named instead of as odd host behaviour later.
function listOf(scenario, key, check, what) {
    const value = scenario[key];
    if (!Array.isArray(value) || !value.every(check))
        throw new Error('scenario: "' + key + '" must be a list of ' + what);
    return value;
}

const isPair = (item) => Array.isArray(item) && item.length === 2 && item.every((text) => typeof text === 'string');

function makePlugin(description) {
    if (!description) return null;
    return {
        uid: description.uid || '',
        name: description.name || '',
        vendor: description.vendor || '',
        version: description.version || '',
        format: description.format || 'VST3',
        parameters: description.parameters === undefined ? 8 : description.parameters,
        on: description.on === undefined ? true : !!description.on,
        bypass: !!description.bypass,
        edit: !!description.edit,
    };
}

function makeTrack(description, insertSlots) {
    const track = {
        uid: description.uid || '',
        name: description.name || '',
        type: description.type || 'AudioChannel',
        color: Array.isArray(description.color) ? description.color.slice() : [0.5, 0.5, 0.5, 1],
        hasInserts: description.hasInserts !== false,
        hasInstrumentSlot: description.hasInstrumentSlot === undefined ? description.type === 'Synth' : !!description.hasInstrumentSlot,
        instrumentPlugin: makePlugin(description.instrumentPlugin),
        inserts: [],
    };
    for (const key of TRACK_SWITCHES) track[key] = !!description[key];
    const given = Array.isArray(description.inserts) ? description.inserts : [];
    for (let i = 0; i < insertSlots; ++i) track.inserts.push(makePlugin(given[i]));
    return track;
}

class Cubase {
    constructor(scenario) {
        const s = Object.assign({}, DEFAULT_SCENARIO, scenario || {});
        this.app = s.app;
        this.version = s.version;
        this.apiLevel = apiLevelOf(s.version);
        this.insertSlots = s.insertSlots;
        this.ports = s.ports;
        this.sysexFraming = s.sysexFraming;
        this.transport = {};
        for (const key of TRANSPORT_SWITCHES) this.transport[key] = !!(s.transport || {})[key];
        this.tracks = listOf(s, 'tracks', (t) => t && typeof t === 'object', 'track objects')
            .map((t) => makeTrack(t, s.insertSlots));
        this.selected = s.selected;
        this.collections = listOf(s, 'collections', (c) => c && Array.isArray(c.entries), 'collections with entries')
            .map((c) => ({
                name: c.name,
                slot: c.slot === 'instrument' ? 'instrument' : 'insert',
                entries: c.entries.map((e) => Object.assign({}, e)),
            }));
        this.activeCollection = s.activeCollection || 0;
        this.refusedPlugins = listOf(s, 'refusedPlugins', (u) => typeof u === 'string', 'uids').map(normalizedUID);
        this.unavailableCommands = listOf(s, 'unavailableCommands', isPair, '[category, name] pairs');
        this.unbindableCommands = listOf(s, 'unbindableCommands', isPair, '[category, name] pairs');
        this.listeners = [];
    }

    // API parts by level: '1.1' idle ticks, '1.2' DirectAccess, app version
    // and runtime ids, '1.3' plug-in manager, type names and canPerform.
    has(level) {
        return this.apiLevel >= level;
    }

    onChange(listener) {
        this.listeners.push(listener);
    }

    notify(change) {
        for (const listener of this.listeners) listener(change);
    }

    selectedTrack() {
        return this.selected >= 0 && this.selected < this.tracks.length ? this.tracks[this.selected] : null;
    }

    select(index) {
        this.selected = index;
        this.notify({ kind: 'selection' });
    }

    // Values addressed by path: track.<switch>, transport.<switch>,
    // slot.<index>.<switch> (slot 0 is the instrument slot).
    value(path) {
        const parts = path.split('.');
        if (parts[0] === 'transport') return this.transport[parts[1]] ? 1 : 0;
        const track = this.selectedTrack();
        if (!track) return 0;
        if (parts[0] === 'track') return track[parts[1]] ? 1 : 0;
        const plugin = this.slotPlugin(track, Number(parts[1]));
        return plugin && plugin[parts[2]] ? 1 : 0;
    }

    setValue(path, value) {
        const on = value > 0.5;
        const parts = path.split('.');
        const track = this.selectedTrack();
        if (parts[0] === 'transport') this.transport[parts[1]] = on;
        else if (parts[0] === 'track' && track) track[parts[1]] = on;
        else if (parts[0] === 'slot' && track) {
            const plugin = this.slotPlugin(track, Number(parts[1]));
            if (plugin) plugin[parts[2]] = on;
        }
        this.notify({ kind: 'value', path });
    }

    slotPlugin(track, index) {
        if (index === 0) return track.instrumentPlugin;
        return track.inserts[index - 1] || null;
    }

    // Track fields set by a test: names, colours, switches.
    patchTrack(patch) {
        const track = this.selectedTrack();
        if (!track) return;
        for (const key of Object.keys(patch)) {
            if (key === 'color') track.color = patch.color.slice();
            else if (key === 'name' || key === 'uid' || key === 'type') track[key] = String(patch[key]);
            else if (TRACK_SWITCHES.includes(key)) track[key] = !!patch[key];
        }
        this.notify({ kind: 'track' });
    }

    patchTransport(patch) {
        for (const key of TRANSPORT_SWITCHES) if (key in patch) this.transport[key] = !!patch[key];
        this.notify({ kind: 'transport' });
    }

    // A plug-in description fills the slot, null empties it, an object of
    // switches only (on, bypass, edit) changes those.
    patchSlot(index, patch) {
        const track = this.selectedTrack();
        if (!track) return;
        if (patch === null || patch.name !== undefined || patch.uid !== undefined) {
            this.putPlugin(track, index, makePlugin(patch));
            return;
        }
        const plugin = this.slotPlugin(track, index);
        if (plugin) for (const key of SLOT_SWITCHES) if (key in patch) plugin[key] = !!patch[key];
        this.notify({ kind: 'slot', index });
    }

    putPlugin(track, index, plugin) {
        if (index === 0) track.instrumentPlugin = plugin;
        else track.inserts[index - 1] = plugin;
        this.notify({ kind: 'slot', index });
    }

    collectionsFor(slotKind) {
        return this.collections.filter((c) => c.slot === slotKind);
    }

    findEntry(uid) {
        const wanted = normalizedUID(uid);
        for (const collection of this.collections)
            for (const entry of collection.entries) if (normalizedUID(entry.uid) === wanted) return entry;
        return null;
    }

    // trySetSlotPlugin: false when the uid is refused or unknown.
    loadPlugin(track, index, uid) {
        const entry = this.findEntry(uid);
        if (!entry || this.refusedPlugins.includes(normalizedUID(uid))) return false;
        this.putPlugin(track, index, makePlugin(entry));
        return true;
    }

    canPerform(category, name) {
        return !this.unavailableCommands.some((pair) => sameCommand(pair, category, name));
    }

    canBind(category, name) {
        return !this.unbindableCommands.some((pair) => sameCommand(pair, category, name));
    }

    // The effect of the few commands the simulator plays; every command is
    // recorded by the API layer whether it has an effect here or not.
    perform(category, name) {
        if (category !== 'Project' || this.tracks.length === 0) return;
        if (name === 'Select Track: Next') this.select(Math.min(this.selected + 1, this.tracks.length - 1));
        if (name === 'Select Track: Prev') this.select(Math.max(this.selected - 1, 0));
    }

    summary() {
        return {
            app: this.app,
            version: this.version,
            apiLevel: this.apiLevel,
            selected: this.selected,
            transport: Object.assign({}, this.transport),
            tracks: this.tracks.map((t) => ({
                uid: t.uid,
                name: t.name,
                type: t.type,
                mute: t.mute,
                solo: t.solo,
                rec: t.rec,
                monitor: t.monitor,
                editor: t.editor,
                instrument: t.instrument,
                instrumentPlugin: t.instrumentPlugin,
                inserts: t.inserts,
            })),
        };
    }
}

module.exports = { Cubase, apiLevelOf, TRACK_SWITCHES, TRANSPORT_SWITCHES, SLOT_SWITCHES, normalizedUID };
