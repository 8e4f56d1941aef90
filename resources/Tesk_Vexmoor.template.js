// Tesk Vexmoor: the MIDI Remote script of the Vexmoor command palette.
//
// Vexmoor generates this script from its template and installs it: the
// configuration object (catalog hash, hot commands, the command table) is
// written in where CONFIG is assigned. In the template that spot reads null
// and the script does nothing at all.
//
// The app and the script talk over the app's two virtual MIDI ports:
//   app to script: F0 7D op tag tag payload F7 (numbers as 7-bit groups,
//                  texts as bytes 01..7F ended by 00); ping F0 7D 03 F7
//   script to app: F0 7D 11|10 (hi mid lo per UTF-16 unit) F7, one JSON
//                  message per reply, code 11 while more chunks follow
//
// Choices of this script:
// - Requests: ping and cancel are answered at once; every other tagged
//   request joins one queue (at most 256, then error queueFull) and runs in
//   arrival order. A request that cannot run at once gets "queued" with the
//   number of requests in the queue, itself included. Every tagged request
//   is settled by exactly one done, error or cancelled carrying its tag; a
//   request dropped by a cancel is settled by that cancel's "dropped" list.
//   On deactivation the queue is dropped: the app fails what is pending
//   when it reads "bye".
// - Work runs when a request arrives and on each idle tick. A step that
//   must let the host act first (a command press, a page switch) waits for
//   the next idle tick; a host without idle ticks gets no waits.
// - Replies are cut into chunks of 80 UTF-16 units (frames of 244 bytes,
//   below the 256 bytes some MIDI drivers allow a SysEx packet), sent one
//   reply after the other, never interleaved. Plug-in lists go in chunks of
//   at most 40 entries; "inspect" lists at most 500 nodes, 8 levels deep.
// - Epochs: the epoch goes up on every activation and whenever another
//   track is selected (told by its uid, or by its name where the host gives
//   no uid). A new epoch is pushed as a full "ctx" without tag; "settled"
//   turns true at the first idle tick of the epoch, when the host has sent
//   its burst of first values, and that tick pushes the full context again.
//   Later changes go out as partial "ctx" messages at idle ticks.
// - Track guard: a request with a non-empty guard runs only while the
//   selected track has that uid (else trackChanged); an empty guard checks
//   nothing. A host that gives no track uid cannot be checked and is
//   trusted. Slot requests need a selected track (else noTrack).
// - Commands: each hot id has a command binding on the "Commands" page
//   (10 sensors, 51 slot-viewer bindings when generated with slot viewers,
//   and the hot ids: at most 100 bindings). Every other command is bound
//   on the page of its bank, "Bank <n>" for ids n*128 to n*128+127. A
//   command runs by raising its bound value above 0.5 and back on the
//   next tick; a banked one first switches to its bank page and returns to
//   "Commands" afterwards.
// - Slots: slot 0 is the instrument slot, 1 and up the insert slots.
//   Under the selected channel DirectAccess shows a child titled "Inserts"
//   whose children are the insert slots, in order, and on instrument tracks
//   a child titled "Instrument" holding the instrument slot; a slot's title
//   is its plug-in's name, empty when the slot is empty. Without
//   DirectAccess the slot list comes from the slot viewers. Inserting and
//   removing plug-ins needs the plug-in manager (Cubase 15.0.20); plug-in
//   lists come from the slot's active collection. Switching a slot on,
//   off, bypass or its editor needs slot viewers.
// - Error codes: hashMismatch (run with another catalog's hash), unknownId
//   (an id this script does not carry), bindFailed (Cubase refused the
//   binding at load), obsoleteOp (an op or a request this script cannot
//   read), noTrack, trackChanged, noInserts (no insert slots, or a slot
//   beyond them), noInstrumentSlot, slotOccupied, noFreeSlot, pluginUnknown
//   (the uid is in none of the slot's collections), apiUnavailable (this
//   Cubase lacks what the request needs, a host call failed, or the answer
//   would not fit one reply), queueFull. A done with ok false only when
//   Cubase refused to load a plug-in.
//
// Written for the host's JavaScript engine: ES5 only.

var PROTO = 2
var SCRIPT_REV = 3

var CONFIG =
/*@CONFIG@*/null

var VENDOR = 'Tesk'
var UNITS_PER_CHUNK = 80
var MAX_REPLY_UNITS = 65536
var MAX_QUEUED = 256
var STEPS_PER_TURN = 16
var PLUGINS_PER_CHUNK = 40
var INSPECT_MAX_NODES = 500
var INSPECT_MAX_DEPTH = 8
var VIEWER_INSERT_SLOTS = 16
var MAX_SLOT = 127
var PAGE_SWITCH_TICKS = 4

var OP_PING = 0x03
var OP_RUN = 0x20
var OP_CONTEXT = 0x21
var OP_SLOTS = 0x22
var OP_PLUGIN_SET = 0x23
var OP_PLUGIN_CLEAR = 0x24
var OP_SLOT_SET = 0x25
var OP_PLUGIN_LIST = 0x26
var OP_AVAILABILITY = 0x27
var OP_INSPECT = 0x28
var OP_CANCEL = 0x2F

if (CONFIG) {
    vexmoorStart(require('midiremote_api_v1'), CONFIG)
} else {
    console.log('Vexmoor: script template without configuration, nothing to do')
}

function vexmoorStart(api, config) {
    // What one step of a request did: WAIT for the next idle tick, or DONE
    // (the request is settled). HERE: the page a request needs is active.
    var WAIT = 'wait'
    var DONE = 'done'
    var HERE = 'here'

    // ---------------------------------------------------------------- host

    var host = {
        app: api.mDefaults.getAppName(),
        version: undefined,
        insertSlots: api.mDefaults.getNumberOfInsertEffectSlots()
    }
    if (api.mDefaults.mAppVersion && api.mDefaults.mAppVersion.getVersionString)
        host.version = api.mDefaults.mAppVersion.getVersionString()

    var driver = api.makeDeviceDriver(VENDOR, config.deviceName, VENDOR)
    var input = driver.mPorts.makeMidiInput(config.portName)
    var output = driver.mPorts.makeMidiOutput(config.portName)
    driver.makeDetectionUnit().detectPortPair(input, output)
        .expectInputNameEquals(config.portName)
        .expectOutputNameEquals(config.portName)

    var surface = driver.mSurface
    var commandsPage = driver.mMapping.makePage('Commands')
    var channel = commandsPage.mHostAccess.mTrackSelection.mMixerChannel
    var transportValues = commandsPage.mHostAccess.mTransport.mValue

    var da = null
    if (commandsPage.mHostAccess.makeDirectAccess)
        da = commandsPage.mHostAccess.makeDirectAccess(channel)
    var pluginManager = da && da.mPluginManager && da.mPluginManager.trySetSlotPlugin ? da.mPluginManager : null

    // -------------------------------------------------------------- state

    var state = {
        active: false,
        page: null,
        mapping: null,
        idleSeen: false,
        daActive: false,
        queue: []
    }

    var ctx = {
        epoch: 0,
        settled: false,
        identity: null,
        needIdentity: true,
        pushFull: false,
        instrumentSlot: false,
        track: { uid: '', name: '', color: null, type: null },
        trackState: {},
        transport: {},
        slots: {},
        delta: null
    }

    // ------------------------------------------------------------- sensors

    function makeSensor(group, key, hostValue) {
        var variable = surface.makeCustomValueVariable('Vexmoor ' + group + ' ' + key)
        commandsPage.makeValueBinding(variable, hostValue)
        variable.mOnProcessValueChange = function (activeDevice, value) {
            noteSwitch(group, key, value > 0.5)
        }
    }

    makeSensor('trackState', 'mute', channel.mValue.mMute)
    makeSensor('trackState', 'solo', channel.mValue.mSolo)
    makeSensor('trackState', 'rec', channel.mValue.mRecordEnable)
    makeSensor('trackState', 'monitor', channel.mValue.mMonitorEnable)
    makeSensor('trackState', 'editor', channel.mValue.mEditorOpen)
    makeSensor('trackState', 'instrument', channel.mValue.mInstrumentOpen)
    makeSensor('transport', 'play', transportValues.mStart)
    makeSensor('transport', 'rec', transportValues.mRecord)
    makeSensor('transport', 'cycle', transportValues.mCycleActive)
    makeSensor('transport', 'metronome', transportValues.mMetronomeActive)

    channel.mOnTitleChange = function (activeDevice, activeMapping, title) {
        if (ctx.track.name === title) return
        ctx.track.name = title
        noteTrack('name', title)
    }
    channel.mOnColorChange = function (activeDevice, activeMapping, r, g, b, a) {
        var color = [r, g, b, a]
        if (sameList(ctx.track.color, color)) return
        ctx.track.color = color
        noteTrack('color', color)
    }

    // -------------------------------------------------------- slot viewers

    var viewers = {}

    function makeSlotViewer(index, hostSlot) {
        var viewer = {}
        var names = ['on', 'bypass', 'edit']
        var values = [hostSlot.mOn, hostSlot.mBypass, hostSlot.mEdit]
        for (var i = 0; i < names.length; ++i)
            viewer[names[i]] = makeSlotSensor(index, names[i], values[i])
        hostSlot.mOnChangePluginIdentity = function (activeDevice, activeMapping, name, vendor, version, format) {
            var slot = slotState(index)
            if (slot.name === name && slot.vendor === vendor && slot.version === version && slot.format === format)
                return
            slot.name = name
            slot.vendor = vendor
            slot.version = version
            slot.format = format
            noteSlot(index, { name: name, vendor: vendor, version: version, format: format })
        }
        viewers[index] = viewer
    }

    function makeSlotSensor(index, key, hostValue) {
        var variable = surface.makeCustomValueVariable('Vexmoor slot ' + index + ' ' + key)
        commandsPage.makeValueBinding(variable, hostValue)
        variable.mOnProcessValueChange = function (activeDevice, value) {
            var slot = slotState(index)
            var on = value > 0.5
            if (slot[key] === on) return
            slot[key] = on
            var change = {}
            change[key] = on
            noteSlot(index, change)
        }
        return variable
    }

    if (config.slotViewers) {
        if (channel.mInstrumentPluginSlot) makeSlotViewer(0, channel.mInstrumentPluginSlot)
        var insertViewer = channel.mInsertAndStripEffects.makeInsertEffectViewer('Vexmoor inserts')
        for (var slotIndex = 1; slotIndex <= VIEWER_INSERT_SLOTS; ++slotIndex)
            makeSlotViewer(slotIndex, insertViewer.accessSlotAtIndex(slotIndex - 1))
    }

    // ------------------------------------------------------------ commands

    var bindings = {}
    var bindErrors = []
    var commandCount = 0
    var isHot = {}
    var bankPages = {}
    var pages = [commandsPage]

    function bindCommand(page, id) {
        var entry = config.commands[id]
        try {
            var variable = surface.makeCustomValueVariable('Vexmoor command ' + id)
            var binding = page.makeCommandBinding(variable, entry[0], entry[1])
            bindings[id] = { variable: variable, binding: binding, page: page }
        } catch (e) {
            bindErrors.push(id)
        }
    }

    for (var h = 0; h < config.hotIds.length; ++h) {
        var hotId = config.hotIds[h]
        if (!config.commands[hotId]) continue
        isHot[hotId] = true
        bindCommand(commandsPage, hotId)
    }
    for (var id = 0; id < config.commands.length; ++id) {
        if (!config.commands[id]) continue
        ++commandCount
        if (isHot[id]) continue
        var bank = Math.floor(id / config.bankSize)
        if (!bankPages[bank]) {
            bankPages[bank] = driver.mMapping.makePage('Bank ' + bank)
            pages.push(bankPages[bank])
        }
        bindCommand(bankPages[bank], id)
    }

    function canSwitchPages() {
        var action = commandsPage.mAction && commandsPage.mAction.mActivate
        return !!(action && action.trigger)
    }

    // --------------------------------------------------------- activation

    var features = []
    if (config.slotViewers) features.push('slotViewers')
    if (pluginManager) features.push('pluginManager')

    function helloMessage(type) {
        var message = {
            t: type,
            proto: PROTO,
            scriptRev: SCRIPT_REV,
            hash: config.hash,
            hot: config.hotHash,
            commands: commandCount,
            maxId: config.commands.length - 1,
            bankSize: config.bankSize,
            features: features,
            app: host.app,
            bindErrors: bindErrors
        }
        if (typeof host.insertSlots === 'number') message.insertSlots = Math.min(host.insertSlots, MAX_SLOT)
        if (host.version !== undefined) message.version = host.version
        return message
    }

    driver.mOnActivate = function (activeDevice) {
        state.active = true
        state.queue = []
        ctx.epoch += 1
        ctx.settled = false
        ctx.needIdentity = true
        ctx.pushFull = true
        ctx.delta = null
        send(activeDevice, helloMessage('hello'))
    }

    driver.mOnDeactivate = function (activeDevice) {
        send(activeDevice, { t: 'bye' })
        state.active = false
        state.queue = []
        state.mapping = null
        state.page = null
    }

    function watchPage(page) {
        page.mOnActivate = function (activeDevice, activeMapping) {
            state.page = page
            state.mapping = activeMapping
            if (page === commandsPage && da) {
                da.activate(activeMapping)
                state.daActive = true
            }
        }
        page.mOnDeactivate = function (activeDevice, activeMapping) {
            if (page === commandsPage && da) {
                da.deactivate(activeMapping)
                state.daActive = false
            }
            if (state.page === page) state.page = null
        }
        page.mOnIdle = function (activeDevice, activeMapping) {
            state.idleSeen = true
            state.mapping = activeMapping
            turn(activeDevice, activeMapping, true)
        }
    }
    for (var p = 0; p < pages.length; ++p) watchPage(pages[p])

    // ------------------------------------------------------------- context

    function slotState(index) {
        if (!ctx.slots[index]) ctx.slots[index] = {}
        return ctx.slots[index]
    }

    function delta() {
        if (!ctx.delta) ctx.delta = { track: null, trackState: null, transport: null, slots: {} }
        return ctx.delta
    }

    function noteSwitch(group, key, on) {
        var current = ctx[group]
        if (current[key] === on) return
        current[key] = on
        var d = delta()
        if (!d[group]) d[group] = {}
        d[group][key] = on
    }

    function noteTrack(key, value) {
        var d = delta()
        if (!d.track) d.track = {}
        d.track[key] = value
    }

    function noteSlot(index, change) {
        var d = delta()
        if (!d.slots[index]) d.slots[index] = {}
        for (var key in change) d.slots[index][key] = change[key]
    }

    function hasTrack() {
        return ctx.identity !== null && ctx.identity !== ''
    }

    function readTrackUid(am) {
        if (channel.getUniqueIDString) return channel.getUniqueIDString(am) || ''
        if (da && state.daActive) return da.getObjectUniqueIDString(am, da.getBaseObjectID(am)) || ''
        return ''
    }

    function readTrackType(am) {
        if (da && state.daActive && da.getObjectTypeName) return da.getObjectTypeName(am, da.getBaseObjectID(am)) || null
        return null
    }

    // The selected track as the host tells it now; another track starts a
    // new epoch. Read on the "Commands" page only, where the sensors live.
    function checkIdentity(am) {
        if (state.page !== commandsPage || !am) return
        var uid = readTrackUid(am)
        var identity = uid !== '' ? 'uid:' + uid : (ctx.track.name !== '' ? 'name:' + ctx.track.name : '')
        if (ctx.needIdentity) {
            ctx.needIdentity = false
        } else if (identity === ctx.identity) {
            return
        } else {
            ctx.epoch += 1
            ctx.settled = false
            ctx.pushFull = true
        }
        ctx.identity = identity
        ctx.track.uid = uid
        ctx.track.type = identity === '' ? null : readTrackType(am)
        ctx.instrumentSlot = identity !== '' && hasInstrumentSlot(am)
    }

    function hasInstrumentSlot(am) {
        return !!(da && state.daActive) && slotObjects(am).instrument !== null
    }

    function trackFields(fields) {
        var track = {}
        if (fields.uid !== undefined && ctx.track.uid !== '') track.uid = ctx.track.uid
        if (fields.name !== undefined) track.name = ctx.track.name
        if (fields.color !== undefined && ctx.track.color) track.color = ctx.track.color
        if (fields.type !== undefined && ctx.track.type) track.type = ctx.track.type
        return track
    }

    function slotStateList(slots, all) {
        var list = []
        for (var key in slots) {
            var index = parseInt(key, 10)
            if (index > insertSlotLimit()) continue
            // Without DirectAccess an instrument slot shows only by its plug-in.
            if (index === 0 && !ctx.instrumentSlot && !(ctx.slots[0] && ctx.slots[0].name)) continue
            var fields = all ? ctx.slots[key] : slots[key]
            var entry = { index: index }
            var names = ['name', 'vendor', 'version', 'format', 'bypass', 'on', 'edit']
            for (var i = 0; i < names.length; ++i)
                if (fields[names[i]] !== undefined) entry[names[i]] = fields[names[i]]
            list.push(entry)
        }
        list.sort(function (a, b) { return a.index - b.index })
        return list
    }

    function insertSlotLimit() {
        return typeof host.insertSlots === 'number' ? Math.min(host.insertSlots, MAX_SLOT) : VIEWER_INSERT_SLOTS
    }

    function fullContext(tag) {
        var message = { t: 'ctx', isFull: true, epoch: ctx.epoch, settled: ctx.settled }
        if (tag) message.tag = tag
        if (hasTrack()) {
            message.track = trackFields({ uid: 1, name: 1, color: 1, type: 1 })
            message.trackState = copy(ctx.trackState)
            if (config.slotViewers) message.slotStates = slotStateList(ctx.slots, true)
        }
        message.transport = copy(ctx.transport)
        return message
    }

    function partialContext(d) {
        var message = { t: 'ctx', epoch: ctx.epoch, settled: ctx.settled }
        var any = false
        if (d.transport) {
            message.transport = d.transport
            any = true
        }
        if (hasTrack()) {
            if (d.track) {
                message.track = trackFields(d.track)
                any = true
            }
            if (d.trackState) {
                message.trackState = d.trackState
                any = true
            }
            var slots = slotStateList(d.slots, false)
            if (slots.length > 0) {
                message.slotStates = slots
                any = true
            }
        }
        return any ? message : null
    }

    // What the script knows of the context goes out before any request of
    // this turn is answered, so answers never describe an older epoch.
    function pushContext(activeDevice, am, fromIdle) {
        checkIdentity(am)
        if (fromIdle && !ctx.settled && !ctx.needIdentity) {
            ctx.settled = true
            ctx.pushFull = true
        }
        if (ctx.pushFull) {
            ctx.pushFull = false
            ctx.delta = null
            send(activeDevice, fullContext(null))
        } else if (ctx.delta) {
            var message = partialContext(ctx.delta)
            ctx.delta = null
            if (message) send(activeDevice, message)
        }
    }

    // ---------------------------------------------------------------- wire

    function send(activeDevice, message) {
        var text = JSON.stringify(message)
        if (text.length > MAX_REPLY_UNITS) return false
        var start = 0
        do {
            var end = Math.min(text.length, start + UNITS_PER_CHUNK)
            var frame = [0xF0, 0x7D, end === text.length ? 0x10 : 0x11]
            for (var i = start; i < end; ++i) {
                var unit = text.charCodeAt(i)
                frame.push(unit >> 14, (unit >> 7) & 0x7F, unit & 0x7F)
            }
            frame.push(0xF7)
            output.sendMidi(activeDevice, frame)
            start = end
        } while (start < text.length)
        return true
    }

    function Reader(bytes, start, end) {
        this.bytes = bytes
        this.pos = start
        this.end = end
    }
    Reader.prototype.byte = function () {
        if (this.pos >= this.end) throw new Error('short request')
        return this.bytes[this.pos++]
    }
    Reader.prototype.groups = function (count) {
        var value = 0
        for (var i = 0; i < count; ++i) value = value * 128 + this.byte()
        return value
    }
    Reader.prototype.text = function () {
        var text = ''
        for (;;) {
            var b = this.byte()
            if (b === 0) return text
            text += String.fromCharCode(b)
        }
    }
    Reader.prototype.finish = function () {
        if (this.pos !== this.end) throw new Error('trailing bytes')
    }

    input.mOnSysex = function (activeDevice, bytes) {
        receive(activeDevice, bytes)
    }

    // Frames come with or without their F0 and F7.
    function receive(activeDevice, bytes) {
        var start = 0
        var end = bytes.length
        if (end > 0 && bytes[0] === 0xF0) start = 1
        if (end > start && bytes[end - 1] === 0xF7) end -= 1
        if (end - start < 2 || bytes[start] !== 0x7D) return
        for (var i = start; i < end; ++i)
            if (bytes[i] > 0x7F) return
        var op = bytes[start + 1]
        if (op === OP_PING) {
            if (end - start === 2) send(activeDevice, helloMessage('pong'))
            return
        }
        if (end - start < 4) return
        var tag = bytes[start + 2] * 128 + bytes[start + 3]
        if (tag === 0) return
        var reader = new Reader(bytes, start + 4, end)
        var item
        try {
            item = readRequest(op, tag, reader)
        } catch (e) {
            item = null
        }
        if (item === null) {
            send(activeDevice, failure(tag, 'obsoleteOp', 'request not understood'))
            return
        }
        if (item.op === OP_CANCEL) {
            cancel(activeDevice, tag, item.tags)
            return
        }
        if (state.queue.length >= MAX_QUEUED) {
            send(activeDevice, failure(tag, 'queueFull', null))
            return
        }
        state.queue.push(item)
        if (state.queue.length > 1) send(activeDevice, { t: 'queued', tag: tag, pending: state.queue.length })
        if (state.active && state.mapping) turn(activeDevice, state.mapping, false)
    }

    function readRequest(op, tag, r) {
        var item = { op: op, tag: tag, phase: 0, waiting: false }
        switch (op) {
            case OP_RUN:
                item.hash = hex8(r.groups(5))
                item.id = r.groups(3)
                break
            case OP_CONTEXT:
            case OP_SLOTS:
                break
            case OP_PLUGIN_SET:
                item.placement = r.byte()
                item.slot = r.byte()
                item.guard = r.text()
                item.uid = r.text()
                if (item.placement > 3) return null
                break
            case OP_PLUGIN_CLEAR:
                item.slot = r.byte()
                item.guard = r.text()
                break
            case OP_SLOT_SET:
                item.slot = r.byte()
                item.parameter = r.byte()
                item.value = r.byte()
                item.guard = r.text()
                if (item.parameter > 2 || item.value > 2) return null
                break
            case OP_PLUGIN_LIST:
            case OP_INSPECT:
                item.slot = r.byte()
                break
            case OP_AVAILABILITY:
                item.ids = []
                while (r.pos < r.end) item.ids.push(r.groups(3))
                break
            case OP_CANCEL:
                item.tags = null
                if (r.pos < r.end) {
                    item.tags = []
                    while (r.pos < r.end) item.tags.push(r.groups(2))
                }
                break
            default:
                return null
        }
        r.finish()
        return item
    }

    function hex8(value) {
        var text = value.toString(16)
        while (text.length < 8) text = '0' + text
        return text
    }

    function failure(tag, code, detail) {
        var message = { t: 'error', tag: tag, code: code }
        if (detail) message.detail = detail
        return message
    }

    // Requests that have not started are dropped; one under way finishes.
    function cancel(activeDevice, tag, tags) {
        var kept = []
        var dropped = []
        for (var i = 0; i < state.queue.length; ++i) {
            var item = state.queue[i]
            var started = item.phase > 0 || item.waiting
            if (!started && (tags === null || tags.indexOf(item.tag) >= 0)) dropped.push(item.tag)
            else kept.push(item)
        }
        state.queue = kept
        send(activeDevice, { t: 'cancelled', tag: tag, dropped: dropped })
    }

    // ---------------------------------------------------------------- queue

    function turn(activeDevice, am, fromIdle) {
        if (!state.active) return
        pushContext(activeDevice, am, fromIdle)
        var io = { device: activeDevice, mapping: am, canWait: state.idleSeen }
        for (var steps = 0; steps < STEPS_PER_TURN && state.queue.length > 0; ++steps) {
            var item = state.queue[0]
            if (item.waiting) {
                if (!fromIdle) return
                item.waiting = false
            }
            var result
            try {
                result = step(item, io)
            } catch (e) {
                result = settle(io, item, failure(item.tag, 'apiUnavailable', String(e && e.message ? e.message : e)))
            }
            if (result === WAIT) {
                item.waiting = true
                return
            }
            state.queue.shift()
        }
    }

    function settle(io, item, message) {
        send(io.device, message)
        return DONE
    }

    function done(io, item, slot, ok) {
        var message = { t: 'done', tag: item.tag }
        if (ok === false) message.ok = false
        if (slot !== undefined && slot !== null) message.slot = slot
        return settle(io, item, message)
    }

    function fail(io, item, code, detail) {
        return settle(io, item, failure(item.tag, code, detail))
    }

    function step(item, io) {
        switch (item.op) {
            case OP_RUN: return stepRun(item, io)
            case OP_CONTEXT: return stepContext(item, io)
            case OP_SLOTS: return stepSlots(item, io)
            case OP_PLUGIN_SET: return stepPluginSet(item, io)
            case OP_PLUGIN_CLEAR: return stepPluginClear(item, io)
            case OP_SLOT_SET: return stepSlotSet(item, io)
            case OP_PLUGIN_LIST: return stepPluginList(item, io)
            case OP_AVAILABILITY: return stepAvailability(item, io)
            case OP_INSPECT: return stepInspect(item, io)
        }
        return fail(io, item, 'obsoleteOp', null)
    }

    // Switches to `page` unless it is active: HERE once it is, WAIT while
    // the switch is under way, DONE after settling the item when it fails.
    function reachPage(item, io, page) {
        if (state.page === page) return HERE
        if (!canSwitchPages()) return fail(io, item, 'apiUnavailable', 'pages cannot be switched')
        item.pageTicks = (item.pageTicks || 0) + 1
        if (item.pageTicks > PAGE_SWITCH_TICKS) return fail(io, item, 'apiUnavailable', 'page not reached')
        page.mAction.mActivate.trigger(io.mapping)
        if (state.page === page) return HERE
        return io.canWait ? WAIT : fail(io, item, 'apiUnavailable', 'page not reached')
    }

    // ------------------------------------------------------------ requests

    function stepRun(item, io) {
        if (item.phase === 0) {
            if (item.hash !== String(config.hash).toLowerCase()) return fail(io, item, 'hashMismatch', null)
            if (item.id >= config.commands.length || !config.commands[item.id]) return fail(io, item, 'unknownId', null)
            if (!bindings[item.id]) return fail(io, item, 'bindFailed', null)
            item.target = bindings[item.id]
            item.phase = 1
        }
        if (item.phase === 1) {
            var reached = reachPage(item, io, item.target.page)
            if (reached !== HERE) return reached
            item.target.variable.setProcessValue(io.device, 1)
            item.phase = 2
            if (io.canWait) return WAIT
        }
        item.target.variable.setProcessValue(io.device, 0)
        if (item.target.page !== commandsPage && canSwitchPages()) commandsPage.mAction.mActivate.trigger(io.mapping)
        return done(io, item, null)
    }

    // The requests below read the selected track: they run on "Commands".
    function onCommandsPage(item, io) {
        var reached = reachPage(item, io, commandsPage)
        if (reached === HERE) checkIdentity(io.mapping)
        return reached
    }

    function stepContext(item, io) {
        var reached = onCommandsPage(item, io)
        if (reached !== HERE) return reached
        send(io.device, fullContext(item.tag))
        return done(io, item, null)
    }

    function stepSlots(item, io) {
        var reached = onCommandsPage(item, io)
        if (reached !== HERE) return reached
        if (!hasTrack()) return fail(io, item, 'noTrack', null)
        var list = []
        var slots
        if (da && state.daActive) {
            slots = slotObjects(io.mapping)
            if (slots.instrument !== null) list.push(slotEntry(0, da.getObjectTitle(io.mapping, slots.instrument)))
            for (var i = 0; i < slots.inserts.length; ++i)
                list.push(slotEntry(i + 1, da.getObjectTitle(io.mapping, slots.inserts[i])))
        } else if (config.slotViewers) {
            for (var index = 0; index <= Math.min(insertSlotLimit(), VIEWER_INSERT_SLOTS); ++index) {
                if (!viewers[index]) continue
                var name = ctx.slots[index] ? ctx.slots[index].name : undefined
                if (name === undefined) continue
                list.push(slotEntry(index, name))
            }
        } else {
            return fail(io, item, 'apiUnavailable', 'slots cannot be read')
        }
        var uids = pluginUIDsByName(io, slots)
        for (var k = 0; k < list.length; ++k)
            if (!list[k].isEmpty && uids[list[k].name]) list[k].uid = uids[list[k].name]
        send(io.device, { t: 'slots', tag: item.tag, epoch: ctx.epoch, slots: list })
        return done(io, item, null)
    }

    function slotEntry(index, title) {
        var entry = { index: index, isEmpty: !title }
        if (title) entry.name = title
        return entry
    }

    // Plug-in names that name exactly one plug-in of the first insert
    // slot's collections: the host tells a slot's plug-in only by name.
    function pluginUIDsByName(io, slots) {
        var uids = {}
        if (!pluginManager || !slots || slots.inserts.length === 0) return uids
        var seen = {}
        forEachPlugin(io, slots.inserts[0], function (entry) {
            var name = entry.mPluginName
            if (seen[name]) uids[name] = undefined
            else uids[name] = entry.mPluginUID
            seen[name] = true
        })
        return uids
    }

    function forEachPlugin(io, slotID, visit) {
        var count = pluginManager.getNumberOfPluginCollections(io.mapping, slotID)
        for (var c = 0; c < count; ++c) {
            var collection = pluginManager.getPluginCollectionByIndex(io.mapping, slotID, c)
            var entries = collection && collection.mEntries ? collection.mEntries : []
            for (var e = 0; e < entries.length; ++e)
                if (visit(entries[e], collection) === false) return
        }
    }

    function slotObjects(am) {
        var result = { inserts: [], instrument: null, hasInserts: false }
        var base = da.getBaseObjectID(am)
        var count = da.getNumberOfChildObjects(am, base)
        for (var i = 0; i < count; ++i) {
            var child = da.getChildObjectID(am, base, i)
            var title = da.getObjectTitle(am, child)
            if (title === 'Inserts') {
                result.hasInserts = true
                var slotCount = Math.min(da.getNumberOfChildObjects(am, child), MAX_SLOT)
                for (var s = 0; s < slotCount; ++s) result.inserts.push(da.getChildObjectID(am, child, s))
            } else if (title === 'Instrument' && da.getNumberOfChildObjects(am, child) > 0) {
                result.instrument = da.getChildObjectID(am, child, 0)
            }
        }
        return result
    }

    // Track and guard checks shared by the slot requests; null when they pass.
    function trackRefusal(item) {
        if (!hasTrack()) return 'noTrack'
        if (item.guard && ctx.track.uid !== '' && item.guard !== ctx.track.uid) return 'trackChanged'
        return null
    }

    // The slot object of an explicit slot index, or an error code.
    function slotObject(slots, index) {
        if (index === 0) return slots.instrument !== null ? { id: slots.instrument } : { code: 'noInstrumentSlot' }
        if (slots.inserts.length === 0 || index > slots.inserts.length) return { code: 'noInserts' }
        return { id: slots.inserts[index - 1] }
    }

    // Common start of the requests that need the selected track's slots
    // through DirectAccess: returns the slots, or settles the item.
    function slotRequestStart(item, io, needsManager) {
        var reached = onCommandsPage(item, io)
        if (reached !== HERE) return { result: reached }
        if (!da || !state.daActive || (needsManager && !pluginManager))
            return { result: fail(io, item, 'apiUnavailable', needsManager ? 'no plug-in manager' : 'no direct access') }
        var refusal = trackRefusal(item)
        if (refusal) return { result: fail(io, item, refusal, null) }
        return { slots: slotObjects(io.mapping) }
    }

    function isOccupied(io, slotID) {
        return !!da.getObjectTitle(io.mapping, slotID)
    }

    function stepPluginSet(item, io) {
        var start = slotRequestStart(item, io, true)
        if (!start.slots) return start.result
        var slots = start.slots
        var target
        var index
        if (item.placement === 0 || item.placement === 1) {
            index = item.slot
            target = slotObject(slots, index)
            if (target.code) return fail(io, item, target.code, null)
            if (item.placement === 0 && isOccupied(io, target.id)) return fail(io, item, 'slotOccupied', null)
        } else {
            if (slots.inserts.length === 0) return fail(io, item, 'noInserts', null)
            index = 0
            for (var i = 0; i < slots.inserts.length; ++i) {
                var occupied = isOccupied(io, slots.inserts[i])
                if (item.placement === 2 && occupied) index = i + 1
                if (item.placement === 3 && !occupied) {
                    index = i + 1
                    break
                }
            }
            if (item.placement === 2) index += 1
            if (index === 0 || index > slots.inserts.length) return fail(io, item, 'noFreeSlot', null)
            target = { id: slots.inserts[index - 1] }
        }
        var wanted = normalizedUID(item.uid)
        var found = null
        forEachPlugin(io, target.id, function (entry) {
            if (normalizedUID(entry.mPluginUID) !== wanted) return true
            found = entry
            return false
        })
        if (!found) return fail(io, item, 'pluginUnknown', null)
        var accepted = pluginManager.trySetSlotPlugin(io.mapping, target.id, found.mPluginUID, true)
        return done(io, item, index, !!accepted)
    }

    function normalizedUID(uid) {
        return String(uid).replace(/[^0-9A-Fa-f]/g, '').toUpperCase()
    }

    function stepPluginClear(item, io) {
        var start = slotRequestStart(item, io, true)
        if (!start.slots) return start.result
        var target = slotObject(start.slots, item.slot)
        if (target.code) return fail(io, item, target.code, null)
        if (!pluginManager.resetSlotPlugin) return fail(io, item, 'apiUnavailable', 'no slot reset')
        pluginManager.resetSlotPlugin(io.mapping, target.id)
        return done(io, item, item.slot)
    }

    function stepSlotSet(item, io) {
        var reached = onCommandsPage(item, io)
        if (reached !== HERE) return reached
        if (!config.slotViewers) return fail(io, item, 'apiUnavailable', 'no slot viewers')
        var refusal = trackRefusal(item)
        if (refusal) return fail(io, item, refusal, null)
        if (item.slot === 0 && !viewers[0]) return fail(io, item, 'noInstrumentSlot', null)
        if (item.slot === 0 && da && state.daActive && slotObjects(io.mapping).instrument === null)
            return fail(io, item, 'noInstrumentSlot', null)
        if (item.slot > 0 && (item.slot > insertSlotLimit() || !viewers[item.slot])) return fail(io, item, 'noInserts', null)
        var key = ['bypass', 'on', 'edit'][item.parameter]
        var variable = viewers[item.slot][key]
        var current = ctx.slots[item.slot] && ctx.slots[item.slot][key] === true
        var value = item.value === 2 ? !current : item.value === 1
        variable.setProcessValue(io.device, value ? 1 : 0)
        return done(io, item, item.slot)
    }

    function stepPluginList(item, io) {
        var start = slotRequestStart(item, io, true)
        if (!start.slots) return start.result
        var target = slotObject(start.slots, item.slot)
        if (target.code) return fail(io, item, target.code, null)
        var count = pluginManager.getNumberOfPluginCollections(io.mapping, target.id)
        var collection = null
        if (count > 0) {
            var active = pluginManager.getIndexOfActivePluginCollection
                ? pluginManager.getIndexOfActivePluginCollection(io.mapping, target.id) : 0
            if (!(active >= 0 && active < count)) active = 0
            collection = pluginManager.getPluginCollectionByIndex(io.mapping, target.id, active)
        }
        var entries = collection && collection.mEntries ? collection.mEntries : []
        var total = entries.length
        var from = 0
        do {
            var chunk = { t: 'plugins', tag: item.tag, slot: item.slot, from: from, total: total, entries: [] }
            if (collection && collection.mName !== undefined) chunk.collection = collection.mName
            while (from < total && chunk.entries.length < PLUGINS_PER_CHUNK) chunk.entries.push(pluginEntry(entries[from++]))
            if (!send(io.device, chunk)) return fail(io, item, 'apiUnavailable', 'reply too large')
        } while (from < total)
        return done(io, item, null)
    }

    function pluginEntry(entry) {
        var out = { name: String(entry.mPluginName), uid: String(entry.mPluginUID) }
        if (entry.mPluginVendor !== undefined) out.vendor = String(entry.mPluginVendor)
        if (entry.mPluginVersion !== undefined) out.version = String(entry.mPluginVersion)
        if (entry.mFormatVersion !== undefined) out.format = String(entry.mFormatVersion)
        if (entry.mSubCategories !== undefined) {
            var sub = entry.mSubCategories
            out.subCategories = Object.prototype.toString.call(sub) === '[object Array]' ? sub.join('|') : String(sub)
        }
        return out
    }

    function stepAvailability(item, io) {
        var available = []
        var unavailable = []
        var unknown = []
        for (var i = 0; i < item.ids.length; ++i) {
            var id = item.ids[i]
            var bound = id < config.commands.length ? bindings[id] : undefined
            if (!bound || !bound.binding || !bound.binding.canPerform) unknown.push(id)
            else if (bound.binding.canPerform(io.mapping)) available.push(id)
            else unavailable.push(id)
        }
        var message = { t: 'availability', tag: item.tag, available: available, unavailable: unavailable, unknown: unknown }
        if (!send(io.device, message)) return fail(io, item, 'apiUnavailable', 'reply too large')
        return done(io, item, null)
    }

    function stepInspect(item, io) {
        var start = slotRequestStart(item, io, false)
        if (!start.slots) return start.result
        var target = slotObject(start.slots, item.slot)
        if (target.code) return fail(io, item, target.code, null)
        var nodes = []
        // An empty slot has no tree: no nodes is what says "empty".
        var stack = isOccupied(io, target.id) ? [{ id: target.id, depth: 0 }] : []
        while (stack.length > 0 && nodes.length < INSPECT_MAX_NODES) {
            var top = stack.pop()
            var children = da.getNumberOfChildObjects(io.mapping, top.id)
            var node = { id: typeof top.id === 'number' ? top.id : nodes.length, depth: top.depth, children: children }
            if (da.getObjectTypeName) node.type = String(da.getObjectTypeName(io.mapping, top.id))
            node.title = String(da.getObjectTitle(io.mapping, top.id))
            var uid = da.getObjectUniqueIDString ? da.getObjectUniqueIDString(io.mapping, top.id) : ''
            if (uid) node.uid = String(uid)
            if (da.getNumberOfParameters) node.parameters = da.getNumberOfParameters(io.mapping, top.id)
            nodes.push(node)
            if (top.depth + 1 < INSPECT_MAX_DEPTH)
                for (var c = children - 1; c >= 0; --c)
                    stack.push({ id: da.getChildObjectID(io.mapping, top.id, c), depth: top.depth + 1 })
        }
        if (!send(io.device, { t: 'inspect', tag: item.tag, slot: item.slot, nodes: nodes }))
            return fail(io, item, 'apiUnavailable', 'reply too large')
        return done(io, item, null)
    }

    // ------------------------------------------------------------- helpers

    function copy(object) {
        var out = {}
        for (var key in object) out[key] = object[key]
        return out
    }

    function sameList(a, b) {
        if (!a || !b || a.length !== b.length) return false
        for (var i = 0; i < a.length; ++i)
            if (a[i] !== b[i]) return false
        return true
    }
}
