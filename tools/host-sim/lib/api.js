'use strict';

// A stand-in for the host's `midiremote_api_v1` module: what our script
// template calls, shaped after the host's public API. Parts a host version
// lacks are absent, so the script's feature tests see what a real Cubase of
// that version offers. Everything the script does is recorded.

const { normalizedUID } = require('./cubase');

class ApiError extends Error {}

// A host value: a switch of the selected track, the transport or a slot.
class HostValue {
    constructor(path) {
        this.path = path;
    }
}

class HostAction {
    constructor(run) {
        this.run = run;
    }
    trigger(activeMapping) {
        this.run(activeMapping);
    }
}

class Simulation {
    constructor(cubase, recorder) {
        this.cubase = cubase;
        this.recorder = recorder;
        this.driver = null;
        this.pages = [];
        this.variables = [];
        this.activePage = null;
        this.active = false;
        this.detected = false;
        this.activeDevice = makeActiveDevice();
        this.activeMapping = null;
        this.activations = 0;
        this.frameSink = null;
        recorderForCalls = recorder;
        cubase.onChange((change) => this.hostChanged(change));
    }

    // ------------------------------------------------------------ module

    module() {
        const sim = this;
        const cubase = this.cubase;
        const defaults = {
            getAppName: () => cubase.app,
            getNumberOfInsertEffectSlots: () => cubase.insertSlots,
            getNumberOfStripEffectSlots: () => 5,
            getNumberOfSendSlots: () => 8,
            getNumberOfQuickControls: () => 8,
        };
        if (cubase.has('1.2')) defaults.mAppVersion = { getVersionString: () => cubase.version };
        return {
            mDefaults: defaults,
            makeDeviceDriver(vendor, device, author) {
                if (sim.driver) throw new ApiError('one device driver per script');
                sim.driver = new Driver(sim, vendor, device, author);
                return sim.driver;
            },
        };
    }

    // -------------------------------------------------------- lifecycle

    // The host offers the script's port pair when one detection unit matches
    // the ports it has.
    detect() {
        const ports = this.cubase.ports;
        this.detected = !!this.driver && this.driver.units.some((unit) => unit.matches(ports));
        return this.detected;
    }

    activate() {
        if (!this.driver || this.active) return;
        this.active = true;
        this.activations += 1;
        this.activeMapping = { activation: this.activations };
        this.recorder.event({ event: 'activated', activation: this.activations });
        call(this.driver.mOnActivate, this.activeDevice);
        const first = this.pages[0];
        if (first) this.enterPage(first);
    }

    deactivate() {
        if (!this.active) return;
        const page = this.activePage;
        if (page) {
            this.activePage = null;
            call(page.mOnDeactivate, this.activeDevice, this.activeMapping);
        }
        call(this.driver.mOnDeactivate, this.activeDevice);
        this.active = false;
        this.recorder.event({ event: 'deactivated' });
    }

    // One idle tick of the host: the driver's, then the active page's.
    idle() {
        if (!this.active || !this.cubase.has('1.1')) return;
        call(this.driver.mOnIdle, this.activeDevice);
        if (this.activePage) call(this.activePage.mOnIdle, this.activeDevice, this.activeMapping);
    }

    // A frame from the app; the script's input gets it as the host frames it.
    receiveFrame(bytes) {
        this.recorder.frameReceived(bytes);
        const input = this.driver && this.driver.inputs[0];
        if (!this.active || !input || typeof input.mOnSysex !== 'function') {
            this.recorder.event({ event: 'frameDropped', reason: this.active ? 'no SysEx handler' : 'not active' });
            return;
        }
        const framed = this.cubase.sysexFraming === 'stripped' ? bytes.slice(1, bytes.length - 1) : bytes.slice();
        call(input.mOnSysex.bind(input), this.activeDevice, framed);
    }

    enterPage(page) {
        const previous = this.activePage;
        if (previous === page) return;
        if (previous) call(previous.mOnDeactivate, this.activeDevice, this.activeMapping);
        this.activePage = page;
        this.recorder.event({ event: 'page', name: page.name });
        call(page.mOnActivate, this.activeDevice, this.activeMapping);
        this.sendInitialValues(page);
    }

    // After a page activates, the host tells every value bound on it and
    // the track's title, colour and slot contents.
    sendInitialValues(page) {
        for (const binding of page.valueBindings) this.deliver(binding.variable, this.cubase.value(binding.hostValue.path));
        this.trackChanged(page);
        for (const slot of page.hostAccess.viewerSlots) this.identityChanged(page, slot);
    }

    // ------------------------------------------------------- host changes

    hostChanged(change) {
        const page = this.activePage;
        if (!this.active || !page) return;
        if (change.kind === 'value') {
            this.deliverPath(page, (path) => path === change.path);
        } else if (change.kind === 'transport') {
            this.deliverPath(page, (path) => path.startsWith('transport.'));
        } else if (change.kind === 'track') {
            this.trackChanged(page);
            this.deliverPath(page, (path) => path.startsWith('track.'));
        } else if (change.kind === 'slot') {
            this.deliverPath(page, (path) => path.startsWith('slot.' + change.index + '.'));
            for (const slot of page.hostAccess.viewerSlots) if (slot.index === change.index) this.identityChanged(page, slot);
        } else if (change.kind === 'selection') {
            this.recorder.event({ event: 'selected', index: this.cubase.selected });
            this.sendInitialValues(page);
        }
    }

    deliverPath(page, wanted) {
        for (const binding of page.valueBindings)
            if (wanted(binding.hostValue.path)) this.deliver(binding.variable, this.cubase.value(binding.hostValue.path));
    }

    deliver(variable, value) {
        const diff = value - variable.value;
        variable.value = value;
        call(variable.mOnProcessValueChange, this.activeDevice, value, diff);
    }

    trackChanged(page) {
        const track = this.cubase.selectedTrack();
        for (const channel of page.hostAccess.channels) {
            call(channel.mOnTitleChange, this.activeDevice, this.activeMapping, track ? track.name : '');
            const color = track ? track.color : [0, 0, 0, 0];
            call(channel.mOnColorChange, this.activeDevice, this.activeMapping, color[0], color[1], color[2], color[3], !!track);
        }
    }

    identityChanged(page, slot) {
        const track = this.cubase.selectedTrack();
        const plugin = track ? this.cubase.slotPlugin(track, slot.index) : null;
        call(slot.mOnChangePluginIdentity, this.activeDevice, this.activeMapping,
            plugin ? plugin.name : '', plugin ? plugin.vendor : '', plugin ? plugin.version : '', plugin ? plugin.format : '');
    }

    // ------------------------------------------------------------ script side

    // A surface value the script set: bindings on the active page act on it.
    variableSet(variable, value) {
        const previous = variable.value;
        variable.value = value;
        const page = this.activePage;
        if (!this.active || !page) return;
        for (const binding of page.commandBindings) {
            if (binding.variable !== variable || !(previous <= 0.5 && value > 0.5)) continue;
            this.recorder.command(binding.category, binding.name, page.name);
            this.cubase.perform(binding.category, binding.name);
        }
        for (const binding of page.actionBindings)
            if (binding.variable === variable && previous <= 0.5 && value > 0.5) binding.action.trigger(this.activeMapping);
        for (const binding of page.valueBindings) {
            if (binding.variable !== variable) continue;
            this.recorder.event({ event: 'hostValue', path: binding.hostValue.path, value });
            this.cubase.setValue(binding.hostValue.path, value);
        }
    }

    sendFrame(bytes) {
        if (!Array.isArray(bytes) || bytes.length < 2 || bytes[0] !== 0xF0 || bytes[bytes.length - 1] !== 0xF7 ||
            bytes.slice(1, -1).some((b) => !Number.isInteger(b) || b < 0 || b > 0x7F)) {
            this.recorder.event({ event: 'error', message: 'invalid frame from the script', frame: String(bytes) });
            return;
        }
        this.recorder.frameSent(bytes);
        if (this.frameSink) this.frameSink(bytes);
    }

    summary() {
        return {
            driver: this.driver ? { vendor: this.driver.vendor, device: this.driver.device, author: this.driver.author } : null,
            detection: this.driver ? this.driver.units.map((u) => u.summary()) : [],
            pages: this.pages.map((p) => p.summary()),
            detected: this.detected,
            active: this.active,
            activePage: this.activePage ? this.activePage.name : null,
        };
    }
}

function makeActiveDevice() {
    const store = {};
    return {
        setState(key, value) {
            store[key] = String(value);
        },
        getState(key) {
            return key in store ? store[key] : '';
        },
    };
}

// Script callbacks are optional; an exception in one is the script's fault
// and is recorded, as the host would log it, without stopping the host.
let recorderForCalls = null;
function call(fn, ...args) {
    if (typeof fn !== 'function') return undefined;
    try {
        return fn(...args);
    } catch (e) {
        if (recorderForCalls) recorderForCalls.scriptError(e);
        return undefined;
    }
}

// --------------------------------------------------------------- driver

class Driver {
    constructor(sim, vendor, device, author) {
        this.vendor = vendor;
        this.device = device;
        this.author = author;
        this.inputs = [];
        this.outputs = [];
        this.units = [];
        this.mPorts = {
            makeMidiInput: (name) => {
                const port = { name: name || '', mOnSysex: null };
                this.inputs.push(port);
                return port;
            },
            makeMidiOutput: (name) => {
                const port = {
                    name: name || '',
                    sendMidi: (activeDevice, bytes) => sim.sendFrame(Array.from(bytes || [])),
                };
                this.outputs.push(port);
                return port;
            },
        };
        this.mSurface = {
            makeCustomValueVariable: (name) => {
                const variable = new CustomValueVariable(sim, name);
                sim.variables.push(variable);
                return variable;
            },
        };
        this.mMapping = {
            makePage: (name) => {
                const page = new Page(sim, name);
                sim.pages.push(page);
                return page;
            },
        };
        this.mOnActivate = null;
        this.mOnDeactivate = null;
        if (sim.cubase.has('1.1')) this.mOnIdle = null;
    }

    makeDetectionUnit() {
        const unit = new DetectionUnit();
        this.units.push(unit);
        return unit;
    }
}

class DetectionUnit {
    constructor() {
        this.pairs = [];
    }
    detectPortPair(input, output) {
        const pair = { input, output, inputRules: [], outputRules: [] };
        this.pairs.push(pair);
        const rule = (list, kind) => (text) => {
            list.push({ kind, text: String(text) });
            return builder;
        };
        const builder = {
            expectInputNameEquals: rule(pair.inputRules, 'equals'),
            expectInputNameContains: rule(pair.inputRules, 'contains'),
            expectInputNameStartsWith: rule(pair.inputRules, 'startsWith'),
            expectInputNameEndsWith: rule(pair.inputRules, 'endsWith'),
            expectOutputNameEquals: rule(pair.outputRules, 'equals'),
            expectOutputNameContains: rule(pair.outputRules, 'contains'),
            expectOutputNameStartsWith: rule(pair.outputRules, 'startsWith'),
            expectOutputNameEndsWith: rule(pair.outputRules, 'endsWith'),
            expectSysexIdentityResponse: () => builder,
        };
        return builder;
    }
    matches(ports) {
        const fits = (rules, name) => rules.every((r) => (r.kind === 'equals' ? name === r.text
            : r.kind === 'contains' ? name.includes(r.text)
                : r.kind === 'startsWith' ? name.startsWith(r.text) : name.endsWith(r.text)));
        return this.pairs.some((pair) => ports.inputs.some((n) => fits(pair.inputRules, n)) &&
            ports.outputs.some((n) => fits(pair.outputRules, n)));
    }
    summary() {
        return this.pairs.map((pair) => ({ input: pair.inputRules, output: pair.outputRules }));
    }
}

class CustomValueVariable {
    constructor(sim, name) {
        this.sim = sim;
        this.name = name;
        this.value = 0;
        this.mOnProcessValueChange = null;
    }
    setProcessValue(activeDevice, value) {
        this.sim.variableSet(this, Number(value));
    }
}

// ----------------------------------------------------------------- pages

class Page {
    constructor(sim, name) {
        this.sim = sim;
        this.name = name;
        this.commandBindings = [];
        this.valueBindings = [];
        this.actionBindings = [];
        this.hostAccess = new HostAccess(sim, this);
        this.mHostAccess = this.hostAccess.api;
        this.mOnActivate = null;
        this.mOnDeactivate = null;
        if (sim.cubase.has('1.1')) this.mOnIdle = null;
        this.mAction = { mActivate: new HostAction(() => sim.active && sim.enterPage(this)) };
    }

    makeCommandBinding(variable, category, name) {
        if (!(variable instanceof CustomValueVariable)) throw new ApiError('command binding needs a surface value');
        if (!this.sim.cubase.canBind(category, name)) throw new ApiError('no such command: ' + category + '/' + name);
        const binding = { variable, category: String(category), name: String(name) };
        this.commandBindings.push(binding);
        const sim = this.sim;
        const api = { makeRepeating: () => api, mOnValueChange: null };
        if (sim.cubase.has('1.3')) api.canPerform = () => sim.cubase.canPerform(binding.category, binding.name);
        return api;
    }

    makeValueBinding(variable, hostValue) {
        if (!(variable instanceof CustomValueVariable) || !(hostValue instanceof HostValue))
            throw new ApiError('value binding needs a surface value and a host value');
        this.valueBindings.push({ variable, hostValue });
        const api = { setTypeToggle: () => api, setTypeDefault: () => api, mOnValueChange: null };
        return api;
    }

    makeActionBinding(variable, action) {
        if (!(action instanceof HostAction)) throw new ApiError('action binding needs a host action');
        this.actionBindings.push({ variable, action });
        return {};
    }

    makeSubPageArea() {
        throw new ApiError('sub-pages are not simulated');
    }

    summary() {
        return {
            name: this.name,
            bindings: this.commandBindings.length + this.valueBindings.length + this.actionBindings.length,
            commandBindings: this.commandBindings.length,
            valueBindings: this.valueBindings.length,
            actionBindings: this.actionBindings.length,
        };
    }
}

// -------------------------------------------------------- host access

class HostAccess {
    constructor(sim, page) {
        this.sim = sim;
        this.page = page;
        this.channels = [];
        this.viewerSlots = [];
        const cubase = sim.cubase;
        const channel = {
            mValue: {
                mMute: new HostValue('track.mute'),
                mSolo: new HostValue('track.solo'),
                mRecordEnable: new HostValue('track.rec'),
                mMonitorEnable: new HostValue('track.monitor'),
                mEditorOpen: new HostValue('track.editor'),
                mInstrumentOpen: new HostValue('track.instrument'),
            },
            mOnTitleChange: null,
            mOnColorChange: null,
            mInsertAndStripEffects: {
                makeInsertEffectViewer: () => ({
                    accessSlotAtIndex: (i) => this.viewerSlot(i + 1),
                }),
            },
            mInstrumentPluginSlot: null,
        };
        channel.mInstrumentPluginSlot = this.viewerSlot(0);
        if (cubase.has('1.2')) {
            channel.getUniqueIDString = () => {
                const track = cubase.selectedTrack();
                return track ? track.uid : '';
            };
        }
        this.channels.push(channel);
        this.api = {
            mTrackSelection: { mMixerChannel: channel },
            mTransport: {
                mValue: {
                    mStart: new HostValue('transport.play'),
                    mStop: new HostValue('transport.stop'),
                    mRecord: new HostValue('transport.rec'),
                    mCycleActive: new HostValue('transport.cycle'),
                    mMetronomeActive: new HostValue('transport.metronome'),
                },
            },
        };
        if (cubase.has('1.2')) this.api.makeDirectAccess = (hostObject) => new DirectAccess(sim, hostObject);
    }

    viewerSlot(index) {
        const slot = {
            index,
            mOn: new HostValue('slot.' + index + '.on'),
            mBypass: new HostValue('slot.' + index + '.bypass'),
            mEdit: new HostValue('slot.' + index + '.edit'),
            mOnChangePluginIdentity: null,
        };
        this.viewerSlots.push(slot);
        return slot;
    }
}

// ------------------------------------------------------ direct access

// Runtime object ids of the selected track's tree: the channel, its
// "Inserts" with one object per insert slot, its "Instrument" holding the
// instrument slot where the track has one, and the plug-in loaded in a slot.
function objectIds(trackIndex) {
    const base = (trackIndex + 1) * 10000;
    return {
        base,
        inserts: base + 1,
        instrument: base + 2,
        slot: (i) => base + 100 + i,
        plugin: (i) => base + 500 + i,
    };
}

class DirectAccess {
    constructor(sim, hostObject) {
        this.sim = sim;
        this.hostObject = hostObject;
        this.active = false;
        const cubase = sim.cubase;
        if (cubase.has('1.3')) {
            this.getObjectTypeName = (am, id) => this.node(id).type;
            this.mPluginManager = new PluginManager(sim, this);
        }
    }

    activate() {
        this.active = true;
    }
    deactivate() {
        this.active = false;
    }

    tree() {
        if (!this.active) throw new ApiError('DirectAccess used while not active');
        const cubase = this.sim.cubase;
        const track = cubase.selectedTrack();
        const nodes = new Map();
        if (!track) {
            nodes.set(0, { type: 'Empty', title: '', uid: '', children: [], parameters: 0 });
            return { base: 0, nodes, track: null };
        }
        const ids = objectIds(cubase.selected);
        const children = [];
        if (track.hasInserts) {
            const slots = [];
            track.inserts.forEach((plugin, i) => {
                const slotId = ids.slot(i + 1);
                slots.push(slotId);
                nodes.set(slotId, this.slotNode('InsertSlot', plugin, ids.plugin(i + 1), nodes, { slot: i + 1 }));
            });
            nodes.set(ids.inserts, { type: 'InsertEffects', title: 'Inserts', uid: '', children: slots, parameters: 0 });
            children.push(ids.inserts);
        }
        if (track.hasInstrumentSlot) {
            const slotId = ids.slot(0);
            nodes.set(slotId, this.slotNode('InstrumentSlot', track.instrumentPlugin, ids.plugin(0), nodes, { slot: 0 }));
            nodes.set(ids.instrument, { type: 'InstrumentSlots', title: 'Instrument', uid: '', children: [slotId], parameters: 0 });
            children.push(ids.instrument);
        }
        nodes.set(ids.base, { type: track.type, title: track.name, uid: track.uid, children, parameters: 0 });
        return { base: ids.base, nodes, track };
    }

    slotNode(type, plugin, pluginId, nodes, extra) {
        const node = Object.assign({ type, title: plugin ? plugin.name : '', uid: '', children: [], parameters: 0 }, extra);
        if (plugin) {
            nodes.set(pluginId, { type: 'Plugin', title: plugin.name, uid: plugin.uid, children: [], parameters: plugin.parameters });
            node.children.push(pluginId);
        }
        return node;
    }

    node(id) {
        const node = this.tree().nodes.get(id);
        if (!node) throw new ApiError('unknown object id ' + id);
        return node;
    }

    getBaseObjectID() {
        return this.tree().base;
    }
    getNumberOfChildObjects(am, id) {
        return this.node(id).children.length;
    }
    getChildObjectID(am, id, index) {
        const child = this.node(id).children[index];
        if (child === undefined) throw new ApiError('no child ' + index + ' of object ' + id);
        return child;
    }
    getObjectTitle(am, id) {
        return this.node(id).title;
    }
    getObjectUniqueIDString(am, id) {
        return this.node(id).uid;
    }
    getNumberOfParameters(am, id) {
        return this.node(id).parameters;
    }
}

class PluginManager {
    constructor(sim, da) {
        this.sim = sim;
        this.da = da;
    }

    slot(id) {
        const node = this.da.node(id);
        if (node.slot === undefined) throw new ApiError('object ' + id + ' is not a plug-in slot');
        return node;
    }

    collections(id) {
        return this.sim.cubase.collectionsFor(this.slot(id).slot === 0 ? 'instrument' : 'insert');
    }

    getNumberOfPluginCollections(am, id) {
        return this.collections(id).length;
    }
    getIndexOfActivePluginCollection(am, id) {
        const count = this.collections(id).length;
        return count === 0 ? -1 : Math.min(this.sim.cubase.activeCollection, count - 1);
    }
    getPluginCollectionByIndex(am, id, index) {
        const collection = this.collections(id)[index];
        if (!collection) throw new ApiError('no plug-in collection ' + index);
        return {
            mName: collection.name,
            mEntries: collection.entries.map((e) => ({
                mPluginName: e.name,
                mPluginVendor: e.vendor || '',
                mPluginVersion: e.version || '',
                mFormatVersion: e.format || 'VST3',
                mSubCategories: e.subCategories || '',
                mPluginUID: e.uid,
                mCollectionPath: collection.name,
            })),
        };
    }
    trySetSlotPlugin(am, id, uid) {
        const slot = this.slot(id).slot;
        const cubase = this.sim.cubase;
        const accepted = cubase.loadPlugin(cubase.selectedTrack(), slot, uid);
        this.sim.recorder.event({ event: 'pluginSet', track: cubase.selectedTrack().uid, slot, uid: normalizedUID(uid), accepted });
        return accepted;
    }
    resetSlotPlugin(am, id) {
        const slot = this.slot(id).slot;
        const cubase = this.sim.cubase;
        const track = cubase.selectedTrack();
        cubase.putPlugin(track, slot, null);
        this.sim.recorder.event({ event: 'pluginReset', track: track.uid, slot });
    }
}

module.exports = { Simulation, ApiError };
