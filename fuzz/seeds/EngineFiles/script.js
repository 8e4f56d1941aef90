var PROTO = 2
var SCRIPT_REV = 3

var CONFIG =
{
"hash": "0a1b2c3d",
"hotHash": "5284bd36",
"bankSize": 128,
"slotViewers": true,
"deviceName": "Vexmoor",
"portName": "Vexmoor",
"hotIds": [0, 3],
"commands": [
["Edit", "Undo"],
null,
["Transport", "Start \u00e9\ud83d\ude00"]
]
}
