// The soak: the real app used for SOAK_MINUTES (the mouse passing and rubbing, drags, key bursts,
// agents' hook events from several sessions through the real relay, the companion windows, size
// and shape changes, perching on a moving window, wander trips), then left alone for its last
// 90 seconds. Every 10 s it samples CPU time, private memory, descriptors and threads of every
// process of the app. Run through bench/soak/run, which provides the X server.
import { execFile, spawn } from 'node:child_process';
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readdirSync,
  readlinkSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { processTree } from '../lib/processes.mjs';
import { findWindow, searchWindows } from '../lib/windows.mjs';

const root = resolve(import.meta.dirname, '../..');
const build = process.env.MOCHI_BUILD_DIR ?? join(root, 'build/ci');
const minutes = Number(process.env.SOAK_MINUTES ?? 60);
// Growth is measured from this minute on: start-up and the first uses settle before it.
const baseMinute = minutes >= 20 ? 5 : 1;
const sampleMs = 10_000;
// Long runs end with five quiet minutes, long enough for the pet to fall asleep, so that the last
// quiet minute shows a sleeping pet; short ones with 90 seconds.
const quietTailMs = minutes >= 20 ? 300_000 : 90_000;
const ticksPerSecond = 100; // USER_HZ on Linux
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const run = promisify(execFile);
const x = async (command, ...args) => (await run(command, args, { encoding: 'utf8' })).stdout;
const skipped = new Set();
const skip = (what, why) => {
  if (!skipped.has(what)) console.log(`soak: skipping ${what}: ${why}`);
  skipped.add(what);
};

// ---- the app ----

const home = mkdtempSync(join(tmpdir(), 'mochi-soak-'));
const debugDir = join(home, 'debug');
const dataFolder = join(home, '.local/share/com.lanternmill.mochi');
mkdirSync(debugDir);
mkdirSync(dataFolder, { recursive: true });
writeFileSync(join(dataFolder, 'prefs.json'), JSON.stringify({ welcomed: true }));
const appEnv = {
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: '',
  MOCHI_DEBUG_DIR: debugDir,
  MOCHI_TEST_CONTROL: '1',
};
// What the app says on stderr (WebKit's and GLib's warnings, JSC_logGC=1 lines) is kept beside
// the figures.
const appLog = openSync(join(home, 'app.log'), 'a');
const app = spawn(join(build, 'mochi'), [], { env: appEnv, stdio: ['ignore', 'ignore', appLog] });
let appExit = null;
app.once('exit', (code, signal) => (appExit = { code, signal }));

function page(label, body) {
  return new Promise((resolvePromise, reject) => {
    const socket = connect(join(debugDir, 'control.sock'));
    let text = '';
    socket.on('data', (c) => (text += c));
    socket.on('error', reject);
    socket.on('end', () => {
      try {
        const reply = JSON.parse(text);
        reply.ok ? resolvePromise(reply.value) : reject(new Error(reply.error));
      } catch (e) {
        reject(e);
      }
    });
    socket.end(JSON.stringify({ label, body }) + '\n');
  });
}

function debug(command, value) {
  const [port, token] = readFileSync(join(dataFolder, 'hook-port'), 'utf8').trim().split(' ');
  return new Promise((resolvePromise, reject) => {
    const line = JSON.stringify({
      debug: command,
      ...(value === undefined ? {} : { value: String(value) }),
      token,
    });
    const socket = connect(Number(port), '127.0.0.1', () => socket.end(line + '\n'));
    socket.on('close', () => resolvePromise());
    socket.on('error', reject);
  });
}

async function waitFor(probe, what, timeoutMs = 20_000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const value = await Promise.resolve()
      .then(probe)
      .catch(() => null);
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function dump() {
  const file = join(debugDir, 'state.json');
  rmSync(file, { force: true });
  await debug('dump');
  return waitFor(() => JSON.parse(readFileSync(file, 'utf8')), 'state.json');
}

// ---- sampling ----

function kindOf(pid) {
  if (pid === app.pid) return 'ui';
  const comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  if (comm.startsWith('WebKitWebProc')) return 'web';
  if (comm.startsWith('WebKitNetwork')) return 'net';
  return 'other';
}

function readProcess(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  if (fields[0] === 'Z') return null;
  const cpuTicks = Number(fields[11]) + Number(fields[12]);
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0);
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return {
    pid,
    kind: kindOf(pid),
    cpuTicks,
    privateKiB: kib('Private_Clean') + kib('Private_Dirty'),
    // The dirty part is what the process wrote (heaps, caches); the clean part is mostly library
    // pages only it has touched, which the kernel may drop and read back.
    dirtyKiB: kib('Private_Dirty'),
    fds: readdirSync(`/proc/${pid}/fd`).length,
    threads: Number(/^Threads:\s+(\d+)/m.exec(status)?.[1] ?? 0),
  };
}

const started = Date.now();
const samples = [];
let previous = new Map();
let phase = 'active';

// What the descriptors point at and what the threads are called, per kind of process: taken at
// the base minute and at the end, so a creep says what crept.
function inventory() {
  const counts = new Map();
  const add = (key) => counts.set(key, (counts.get(key) ?? 0) + 1);
  for (const pid of processTree(app.pid)) {
    try {
      const kind = kindOf(pid);
      for (const fd of readdirSync(`/proc/${pid}/fd`)) {
        let target = '?';
        try {
          target = readlinkSync(`/proc/${pid}/fd/${fd}`);
        } catch {
          // closed meanwhile
        }
        add(`${kind} fd ${target.replace(/:\[\d+\]$/, '').replace(/\/proc\/\d+\//, '/proc/<pid>/')}`);
      }
      for (const task of readdirSync(`/proc/${pid}/task`))
        add(`${kind} thread ${readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim()}`);
    } catch {
      // ended meanwhile
    }
  }
  return counts;
}

function inventoryChange(before, after) {
  const changes = [];
  for (const key of new Set([...before.keys(), ...after.keys()])) {
    const d = (after.get(key) ?? 0) - (before.get(key) ?? 0);
    if (d !== 0) changes.push(`${d > 0 ? '+' : ''}${d} ${key}`);
  }
  return changes.sort();
}

let baseInventory = null;

function sample() {
  const processes = [];
  for (const pid of processTree(app.pid)) {
    try {
      const p = readProcess(pid);
      if (p) processes.push(p);
    } catch {
      // ended between the listing and the read
    }
  }
  const row = {
    t: (Date.now() - started) / 1000,
    phase,
    procs: processes.length,
    fds: 0,
    threads: 0,
  };
  for (const kind of ['ui', 'web', 'net', 'other']) {
    row[`${kind}MiB`] = 0;
    row[`${kind}DirtyMiB`] = 0;
    row[`${kind}Cpu`] = 0;
  }
  const seconds = previous.size > 0 ? (Date.now() - previous.get('at')) / 1000 : 0;
  for (const p of processes) {
    row[`${p.kind}MiB`] += p.privateKiB / 1024;
    row[`${p.kind}DirtyMiB`] += p.dirtyKiB / 1024;
    row.fds += p.fds;
    row.threads += p.threads;
    const before = previous.get(p.pid);
    if (before !== undefined && seconds > 0)
      row[`${p.kind}Cpu`] += ((p.cpuTicks - before) / ticksPerSecond / seconds) * 100;
  }
  row.totalMiB = row.uiMiB + row.webMiB + row.netMiB + row.otherMiB;
  row.cpu = row.uiCpu + row.webCpu + row.netCpu + row.otherCpu;
  previous = new Map(processes.map((p) => [p.pid, p.cpuTicks]));
  previous.set('at', Date.now());
  samples.push(row);
  if (baseInventory === null && row.t >= baseMinute * 60) baseInventory = inventory();
}

// ---- scripted use ----

let pet = '';
let petRect = { x: 0, y: 0, w: 0, h: 0 };
let unit = 3;

async function refreshPet() {
  pet = await findWindow(['--name', '^모찌$']);
  const text = await x('xwininfo', '-id', pet);
  const value = (label) => Number(new RegExp(`${label}:\\s*(-?\\d+)`).exec(text)?.[1]);
  petRect = {
    x: value('Absolute upper-left X'),
    y: value('Absolute upper-left Y'),
    w: value('Width'),
    h: value('Height'),
  };
}

/**
 * Moves the pointer, kept on the screen: the pet may stand at the left edge, and xdotool reads a
 * negative coordinate as an option and fails.
 */
async function pointTo(px, py) {
  await x('xdotool', 'mousemove', String(Math.max(0, px)), String(Math.max(0, py)));
}

/** The middle of the figure: it stands at the bottom of the window. */
function body() {
  return {
    x: Math.round(petRect.x + petRect.w / 2),
    y: Math.round(petRect.y + petRect.h - (44 * unit) / 2),
  };
}

async function mousePass() {
  await refreshPet();
  const { y } = body();
  for (let i = 0; i <= 16; i++) {
    await pointTo(petRect.x - 40 + Math.round(((petRect.w + 80) * i) / 16), y);
    await sleep(30);
  }
  await pointTo(20, 20);
}

async function rub() {
  await refreshPet();
  const { x: cx, y } = body();
  for (let i = 0; i < 16; i++) {
    await pointTo(cx + (i % 2 === 0 ? -18 : 18), y + (i % 3) * 4);
    await sleep(45);
  }
  await pointTo(20, 20);
}

let dragLeft = true;
async function drag() {
  await refreshPet();
  const from = body();
  const dx = dragLeft ? -160 : 160;
  dragLeft = !dragLeft;
  await pointTo(from.x, from.y);
  await sleep(150);
  await x('xdotool', 'mousedown', '1');
  try {
    for (let i = 1; i <= 10; i++) {
      await pointTo(from.x + Math.round((dx * i) / 10), from.y - (i < 5 ? i * 6 : (10 - i) * 6));
      await sleep(40);
    }
  } finally {
    // A button left down would turn every later pass into a drag.
    await x('xdotool', 'mouseup', '1');
  }
  await pointTo(20, 20);
}

async function keys() {
  await x('xdotool', 'type', '--delay', '25', 'the pet watches every key of this burst 0123456789');
}

// Agent sessions: two of each agent, each with its own session id and project folder.
const sessions = [
  { agent: 'claude', id: 'soak-claude-1' },
  { agent: 'claude', id: 'soak-claude-2' },
  { agent: 'codex', id: 'soak-codex-1' },
  { agent: 'codex', id: 'soak-codex-2' },
];
const relays = { sent: 0, failed: 0 };
// Every line here yields a message, so the page must see each one.
const turns = [
  ['start', {}],
  ['stop', { last_assistant_message: 'All tests pass now.' }],
  ['start', {}],
  ['stop', { last_assistant_message: 'Shall I also update the README?' }],
  ['start', {}],
  ['error', { error_type: 'rate_limit', error: 'Rate limited' }],
  ['start', {}],
  ['permission', {}],
  ['error', { error_type: 'server_error', error: 'Overloaded' }],
  ['notify', { notification_type: 'permission_prompt' }],
];
let turn = 0;

function relay(agent, event, payload) {
  return new Promise((resolvePromise) => {
    const child = spawn(join(build, 'mochi'), ['--mochi-hook', agent, event], {
      env: { ...process.env, HOME: home, XDG_DATA_HOME: '' },
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    child.once('exit', (code) => {
      relays.sent += 1;
      if (code !== 0) relays.failed += 1;
      resolvePromise();
    });
    child.stdin.end(JSON.stringify(payload));
  });
}

async function agents() {
  const [event, extra] = turns[turn % turns.length];
  turn += 1;
  await Promise.all(
    sessions.map((s) =>
      relay(s.agent, event, {
        session_id: s.id,
        cwd: `/home/user/${s.id}`,
        ...extra,
      }),
    ),
  );
}

async function companionWindow(command, label) {
  // Any process of the app's tree: under a wrapper (a profiler) the UI is not app.pid itself.
  const listWindows = async () => {
    const found = [];
    for (const pid of processTree(app.pid)) found.push(...(await searchWindows(['--pid', String(pid)])));
    return found;
  };
  const before = new Set(await listWindows());
  await debug(command, label === 'play' ? 'dice' : undefined);
  const id = await waitFor(
    async () => (await listWindows()).find((w) => !before.has(w)),
    `the ${label} window`,
    8000,
  ).catch(() => null);
  if (!id) return skip(`the ${label} window`, 'it did not open');
  const ready = await waitFor(
    () => page(label, 'return document.readyState === "complete"'),
    `the ${label} page`,
    8000,
  ).catch(() => false);
  if (!ready) skip(`using the ${label} window`, 'its page did not come up');
  // Use it: focus it and walk through its controls with the keyboard, then close it as a user would.
  await x('xdotool', 'windowactivate', '--sync', id).catch(() => '');
  for (let i = 0; i < 6; i++) await x('xdotool', 'key', 'Tab').catch(() => '');
  await sleep(1500);
  await x('wmctrl', '-i', '-c', id).catch(() => '');
  const closed = await waitFor(
    async () => !(await listWindows()).includes(id),
    `the ${label} window to close`,
    5000,
  ).catch(() => false);
  if (!closed) skip(`closing the ${label} window`, 'it stayed open');
}

const shapes = ['mochi', 'dog', 'cat', 'hamster', 'rabbit', 'bear', 'chick'];
let look = 0;
async function sizeAndShape() {
  look += 1;
  // The sizes a user can choose: 2, 3 (the default) and 4.
  await debug('size', String(2 + (look % 3)));
  await sleep(800);
  await debug('shape', shapes[look % shapes.length]);
  await sleep(800);
  unit = (await dump()).win?.unit ?? unit;
}

let perchWindow = null;
let perchId = '';
async function perch() {
  if (!perchWindow) {
    perchWindow = spawn(
      'xmessage',
      ['-geometry', '500x260+300+300', '-title', 'soak-perch', '-buttons', '', 'a window to sit on'],
      {
        stdio: 'ignore',
      },
    );
    perchId = await findWindow(['--name', '^soak-perch$']).catch(() => '');
  }
  if (!perchId) return skip('perching', 'no window to perch on');
  await x('xdotool', 'windowactivate', '--sync', perchId).catch(() => '');
  await debug('pref', 'perch=true');
  await sleep(1500);
  for (let i = 0; i < 8; i++) {
    await x('xdotool', 'windowmove', perchId, String(250 + i * 40), String(300 - i * 15));
    await sleep(300);
  }
  await sleep(1000);
  await debug('pref', 'perch=false');
  await x('xdotool', 'windowminimize', perchId).catch(() => '');
}

async function trip() {
  await debug('trip', look % 2 === 0 ? 'walk' : 'climb');
  await sleep(6000);
}

const steps = [
  ['mouse passes', mousePass],
  ['rubbing', rub],
  ['agents', agents],
  ['drags', drag],
  ['keys', keys],
  ['agents', agents],
  ['settings window', () => companionWindow('open-settings', 'settings')],
  ['size and shape', sizeAndShape],
  ['agents', agents],
  ['play window', () => companionWindow('open-play', 'play')],
  ['perching', perch],
  ['agents', agents],
  ['wander trip', trip],
];

// ---- the run ----

const endAt = started + minutes * 60_000;
const quietAt = endAt - Math.min(quietTailMs, (minutes * 60_000) / 2);
await waitFor(() => existsSync(join(debugDir, 'control.sock')), 'the control socket');
await waitFor(() => page('pet', 'return document.visibilityState === "visible"'), 'the pet page');
await refreshPet();
unit = (await dump()).win?.unit ?? unit;
console.log(`soak: ${minutes} min, sampling every ${sampleMs / 1000} s; pid ${app.pid}; data in ${home}`);

sample();
const sampler = setInterval(sample, sampleMs);
const failures = new Map();
let step = 0;
while (Date.now() < quietAt && appExit === null) {
  const [name, work] = steps[step % steps.length];
  step += 1;
  try {
    await work();
  } catch (error) {
    failures.set(name, (failures.get(name) ?? 0) + 1);
    if (failures.get(name) === 1) console.log(`soak: ${name} failed once: ${String(error).split('\n')[0]}`);
  }
  await sleep(1500);
}
// Every session ends its turn, so that nothing is left working while the app is left alone.
await Promise.all(
  sessions.map((s) => relay(s.agent, 'stop', { session_id: s.id, cwd: `/home/user/${s.id}` })),
);
phase = 'quiet';
await x('xdotool', 'mousemove', '5', '5').catch(() => '');
while (Date.now() < endAt && appExit === null) await sleep(1000);
clearInterval(sampler);
// A closing sample only a moment after the sampler's last would weigh one tick of CPU as a
// large share of a second.
if (Date.now() - previous.get('at') >= sampleMs / 2) sample();
const endInventory = appExit === null ? inventory() : null;

const alive = appExit === null;
const finalDump = alive ? await dump() : undefined;
const seen = finalDump?.agentEvents;
// What the pet was doing while left alone: a bubble or a trip there means it was not quiet.
if (finalDump !== undefined)
  console.log(
    `left alone: bubble ${JSON.stringify(finalDump.bubble ?? null)}, pass-through ${finalDump.passThrough}, trip ${JSON.stringify(finalDump.wander?.trip ?? null)}`,
  );
// SOAK_HOLD=<file>: the used app stays up, its process ids in <file>, until <file> is removed, so
// that what a used app costs can be looked at with other tools.
if (alive && process.env.SOAK_HOLD) {
  writeFileSync(process.env.SOAK_HOLD, JSON.stringify({ home, pids: processTree(app.pid) }) + '\n');
  console.log(`soak: holding the app until ${process.env.SOAK_HOLD} is removed`);
  while (existsSync(process.env.SOAK_HOLD) && appExit === null) await sleep(1000);
}
perchWindow?.kill();
if (appExit === null) {
  await page('pet', 'window.__mochi.invoke("quit"); return true').catch(() => undefined);
  await Promise.race([new Promise((r) => app.once('exit', r)), sleep(5000).then(() => app.kill('SIGKILL'))]);
}

// ---- the figures ----

const outDir = join(root, 'bench/out');
mkdirSync(outDir, { recursive: true });
const stamp = new Date(started).toISOString().replace(/[:.]/g, '-').slice(0, 19);
const csv = join(outDir, `soak-${stamp}.csv`);
const png = join(outDir, `soak-${stamp}.png`);
const columns = [
  't',
  'phase',
  'uiMiB',
  'webMiB',
  'netMiB',
  'otherMiB',
  'totalMiB',
  'uiCpu',
  'webCpu',
  'netCpu',
  'otherCpu',
  'cpu',
  'fds',
  'threads',
  'procs',
  'uiDirtyMiB',
  'webDirtyMiB',
];
writeFileSync(
  csv,
  [
    columns.join(','),
    ...samples.map((s) => columns.map((c) => (typeof s[c] === 'number' ? +s[c].toFixed(3) : s[c])).join(',')),
  ].join('\n') + '\n',
);

const mean = (rows, key) => rows.reduce((a, r) => a + r[key], 0) / Math.max(1, rows.length);
const baseMin = baseMinute;
const baseRows = samples.filter((s) => s.t >= baseMin * 60 && s.t < (baseMin + 1) * 60);
const endRows = samples.slice(-6);
const baseMem = mean(baseRows, 'totalMiB');
const endMem = mean(endRows, 'totalMiB');
const growth = ((endMem - baseMem) / baseMem) * 100;
const quietRows = samples.filter((s) => s.phase === 'quiet').slice(-6);
const quietCpu = mean(quietRows, 'cpu');
const first = samples[0];
const last = samples.at(-1);
const base = baseRows[0] ?? first;

const plot = `
set terminal pngcairo size 1200,900 font ",10"
set output '${png}'
set datafile separator ','
set key outside right top
set grid
set multiplot layout 3,1 title 'Mochi soak, ${minutes} min (left alone from ${((quietAt - started) / 60000).toFixed(1)} min)'
set xlabel 'minutes'
set ylabel 'private MiB'
plot '${csv}' using ($1/60):7 skip 1 with lines lw 2 title 'total', '' using ($1/60):3 skip 1 with lines title 'UI', '' using ($1/60):4 skip 1 with lines title 'web', '' using ($1/60):5 skip 1 with lines title 'network', '' using ($1/60):16 skip 1 with lines dt 2 title 'UI written', '' using ($1/60):17 skip 1 with lines dt 2 title 'web written'
set ylabel '% of a core'
plot '${csv}' using ($1/60):12 skip 1 with lines lw 2 title 'total', '' using ($1/60):8 skip 1 with lines title 'UI', '' using ($1/60):9 skip 1 with lines title 'web', '' using ($1/60):10 skip 1 with lines title 'network', 0.6 with lines dt 2 lc rgb 'red' title 'quiet goal'
set ylabel 'count'
plot '${csv}' using ($1/60):13 skip 1 with lines lw 2 title 'descriptors', '' using ($1/60):14 skip 1 with lines lw 2 title 'threads'
unset multiplot
`;
writeFileSync(join(outDir, 'soak.gp'), plot);
await run('gnuplot', [join(outDir, 'soak.gp')]).catch((e) =>
  console.log(`soak: no plot (${String(e).split('\n')[0]})`),
);

const ok = (met) => (met ? 'met' : 'NOT met');
const goals = {
  growth: growth <= 5,
  quiet: quietCpu <= 0.6,
  fds: last.fds <= base.fds,
  threads: last.threads <= base.threads,
  relay: seen === relays.sent && relays.failed === 0,
  alive,
};
console.log(`samples: ${samples.length}; csv ${csv}; plot ${png}; the app's log beside them`);
console.log(
  `private memory: ${first.totalMiB.toFixed(1)} MiB at start, ${baseMem.toFixed(1)} MiB in minute ${baseMin}, ${endMem.toFixed(1)} MiB in the last minute (UI ${last.uiMiB.toFixed(1)}, web ${last.webMiB.toFixed(1)}, network ${last.netMiB.toFixed(1)})`,
);
console.log(
  `of which written (private dirty): UI ${mean(baseRows, 'uiDirtyMiB').toFixed(1)} -> ${mean(endRows, 'uiDirtyMiB').toFixed(1)} MiB, web ${mean(baseRows, 'webDirtyMiB').toFixed(1)} -> ${mean(endRows, 'webDirtyMiB').toFixed(1)} MiB`,
);
console.log(`growth after minute ${baseMin}: ${growth.toFixed(2)}% (goal <= 5%): ${ok(goals.growth)}`);
console.log(
  `quiet CPU in the last quiet minute: ${quietCpu.toFixed(2)}% of a core (UI ${mean(quietRows, 'uiCpu').toFixed(2)}, web ${mean(quietRows, 'webCpu').toFixed(2)}, network ${mean(quietRows, 'netCpu').toFixed(2)}) (goal <= 0.6%): ${ok(goals.quiet)}`,
);
console.log(
  `active CPU: ${mean(
    samples.filter((s) => s.phase === 'active' && s.t > 0),
    'cpu',
  ).toFixed(2)}% of a core on average`,
);
console.log(
  `descriptors: ${first.fds} at start, ${base.fds} in minute ${baseMin}, ${last.fds} at the end: ${ok(goals.fds)}`,
);
console.log(
  `threads: ${first.threads} at start, ${base.threads} in minute ${baseMin}, ${last.threads} at the end: ${ok(goals.threads)}`,
);
console.log(`processes: ${first.procs} at start, ${last.procs} at the end`);
console.log(
  `relay events: ${relays.sent} sent (${relays.failed} relays ended non-zero), ${seen ?? '?'} seen by the page: ${ok(goals.relay)}`,
);
if (baseInventory !== null && endInventory !== null) {
  const change = inventoryChange(baseInventory, endInventory);
  console.log(
    `descriptors and threads since minute ${baseMin}: ${change.length > 0 ? change.join('; ') : 'no change'}`,
  );
}
if (failures.size > 0)
  console.log(`steps that failed: ${[...failures].map(([n, c]) => `${n} x${c}`).join(', ')}`);
if (skipped.size > 0) console.log(`steps skipped: ${[...skipped].join(', ')}`);
if (!goals.alive) console.log(`the app ended during the soak: ${JSON.stringify(appExit)}`);
copyFileSync(join(home, 'app.log'), join(outDir, `soak-${stamp}.log`));
rmSync(home, { recursive: true, force: true });
// SOAK_GATES=steady (the test command's five-minute run) decides by the goals that do not move
// with the machine's load; memory growth and quiet CPU are printed all the same.
const steady = ['alive', 'relay', 'fds', 'threads'];
const gated = process.env.SOAK_GATES === 'steady' ? steady : Object.keys(goals);
if (gated.length < Object.keys(goals).length) console.log(`deciding by: ${gated.join(', ')}`);
process.exit(gated.every((name) => goals[name]) ? 0 : 1);
