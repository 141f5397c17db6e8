// Runs one DOSBox-X session (the `emulators` package's WebAssembly build)
// for tests/worlds/dosboxx.py, and copies what DOS left back to the host.
//
//     node run_x.js SPEC.json
//
// SPEC: {"conf": dosbox.conf text, "folders": {"c": host folder, ...},
//        "marker": text the batch echoes last, "timeout_s": seconds,
//        "stop_file": "y/NAME" or null, "empty_files": ["c/DIR/NAME", ...],
//        "returned": ["c", "y"]}
// Each folder's files go into the emulator's working folder under its key,
// which the conf mounts (`mount c c`), and so do the empty files (which keep
// a folder in being until the conf has mounted it and deleted them). The
// run ends when the marker is printed, when stop_file exists, or at the
// deadline; then each folder named in "returned" is made to hold what the
// emulator's copy holds. The last line printed is JSON:
// {"ended": "marker"|"stopped"|"timeout"|"exit"|"error", "error", "stdout",
// "returning"}. After an error nothing is copied back, so the host folders
// are as before, unless "returning" says that it came while they were
// being given back.

"use strict";
require("emulators");
const fs = require("fs");
const path = require("path");

const emulators = globalThis.emulators;
emulators.pathPrefix = path.join(__dirname, "node_modules", "emulators", "dist") + "/";

const POLL_MS = 100;
const TREE_WAIT_MS = 5000;
// Set once the host folders are being made to hold the emulator's copies.
let returning = false;

// A wasm stack names functions by index: name them from the build's symbols,
// so that the runner can tell where an abort happened.
function named(stack) {
    const file = path.join(emulators.pathPrefix, "wdosbox-x.js.symbols");
    const names = new Map();
    for (const line of fs.readFileSync(file, "utf8").split("\n")) {
        const colon = line.indexOf(":");
        names.set(line.slice(0, colon), line.slice(colon + 1));
    }
    return stack.replace(/wasm-function\[(\d+)\]/g, (all, index) => names.get(index) || all);
}

function hostFiles(folder, prefix, out) {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
        const host = path.join(folder, entry.name);
        const inside = prefix + "/" + entry.name;
        if (entry.isDirectory()) {
            hostFiles(host, inside, out);
        } else {
            out.push({ path: inside, contents: new Uint8Array(fs.readFileSync(host)) });
        }
    }
    return out;
}

function findNode(tree, parts) {
    let node = tree;
    for (const part of parts) {
        node = (node.nodes || []).find((n) => n.name === part);
        if (node === undefined) {
            return null;
        }
    }
    return node;
}

function withDeadline(promise, ms) {
    return Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve(null), ms))]);
}

// Makes the host folder hold exactly what `node` (a directory of the
// emulator's tree at `inside`) holds.
async function copyBack(ci, node, inside, folder) {
    const wanted = new Set();
    for (const child of node.nodes || []) {
        wanted.add(child.name);
        const host = path.join(folder, child.name);
        if (child.nodes !== null) {
            if (fs.existsSync(host) && !fs.statSync(host).isDirectory()) {
                fs.rmSync(host);
            }
            fs.mkdirSync(host, { recursive: true });
            await copyBack(ci, child, inside + "/" + child.name, host);
        } else {
            const contents = Buffer.from(await ci.fsReadFile(inside + "/" + child.name));
            if (!fs.existsSync(host) || !fs.readFileSync(host).equals(contents)) {
                fs.rmSync(host, { recursive: true, force: true });
                fs.writeFileSync(host, contents);
            }
        }
    }
    for (const name of fs.readdirSync(folder)) {
        if (!wanted.has(name)) {
            fs.rmSync(path.join(folder, name), { recursive: true, force: true });
        }
    }
}

async function main() {
    const spec = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
    let stdout = "";
    let finish = null;
    const ended = new Promise((resolve) => { finish = resolve; });
    const report = (result) => {
        process.stdout.write("\n" + JSON.stringify(Object.assign({ stdout }, result)) + "\n");
    };
    const fail = (error) => {
        report({ ended: "error", error: named(String(error && error.stack || error)), returning });
        process.exit(0);
    };
    process.on("uncaughtException", fail);
    process.on("unhandledRejection", fail);

    const files = [];
    for (const [key, folder] of Object.entries(spec.folders)) {
        hostFiles(folder, key, files);
    }
    for (const name of spec.empty_files) {
        files.push({ path: name, contents: new Uint8Array(0) });
    }
    const ci = await emulators.dosboxXNode(
        [{ dosboxConf: spec.conf, jsdosConf: { version: "8" } }, ...files]);
    const marker = new RegExp("(^|\\n)" + spec.marker + "\\r?\\n");
    ci.events().onStdout((text) => {
        stdout += text;
        if (marker.test(stdout)) {
            finish("marker");
        }
    });
    ci.events().onExit(() => finish("exit"));
    const deadline = setTimeout(() => finish("timeout"), spec.timeout_s * 1000);
    let poll = null;
    if (spec.stop_file) {
        const parts = spec.stop_file.split("/");
        poll = setInterval(async () => {
            const tree = await ci.fsTree();
            if (findNode(tree, parts) !== null) {
                finish("stopped");
            }
        }, POLL_MS);
    }
    const how = await ended;
    clearTimeout(deadline);
    clearInterval(poll);
    const tree = await withDeadline(ci.fsTree(), TREE_WAIT_MS);
    if (tree === null) {
        report({ ended: how, error: "no file tree from the emulator: nothing copied back" });
        process.exit(0);
    }
    returning = true;
    for (const key of spec.returned) {
        const node = findNode(tree, [key]);
        if (node !== null) {
            await copyBack(ci, node, key, spec.folders[key]);
        }
    }
    report({ ended: how });
    process.exit(0);
}

main().catch((error) => {
    const report = { ended: "error", error: named(String(error.stack || error)), returning };
    process.stdout.write("\n" + JSON.stringify(report) + "\n");
    process.exit(0);
});
