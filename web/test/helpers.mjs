// What the web tests share: the module under test, the native library to
// compare it with (build-web/native, see web/native), and seeded random
// inputs.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const NATIVE = process.env.PELLORA_WEB_NATIVE ?? join(ROOT, 'build-web/native');
export const NATIVE_PROGRAM = join(NATIVE, 'web_native');
export const PELLORA_CLI = join(NATIVE, 'pellora/tools/pellora');

for (const path of [NATIVE_PROGRAM, PELLORA_CLI]) {
  if (!existsSync(path)) {
    throw new Error(`${path} is missing: cmake -S web/native -B build-web/native && cmake --build build-web/native`);
  }
}

export const MODULE = process.env.PELLORA_WEB_MODULE ?? join(ROOT, 'web/dist/pellora.mjs');

async function importModule(path) {
  if (!existsSync(path)) throw new Error(`${path} is missing: bash web/build.sh --test`);
  return import(pathToFileURL(path));
}

export async function loadModule(path = MODULE) {
  const { default: createPellora } = await importModule(path);
  return createPellora();
}

// The module's named exports.
export const { PelloraError, version } = await importModule(MODULE);

// The library's default record, as the native tools write it.
export const DEFAULT_RECORD = execFileSync(PELLORA_CLI, ['wiki', '--write-record', '-']);

// The record a set of module options stands for.
export function recordOf(options) {
  const record = Buffer.from(DEFAULT_RECORD);
  const field = (offset, size, text) => {
    if (text === undefined) return;
    record.fill(0, offset, offset + size);
    Buffer.from(windows1252Bytes(text)).copy(record, offset);
  };
  field(0, 80, options.serverName);
  field(80, 120, options.iconPath);
  field(200, 120, options.spareIconPath);
  field(320, 120, options.sessionId);
  field(440, 120, options.baseUrl);
  field(560, 80, options.wikiName);
  const byte = (offset, value, names = {}) => {
    if (value !== undefined) record[offset] = typeof value === 'number' ? value : names[value] ?? (value ? 1 : 0);
  };
  byte(640, options.reservedFlag);
  byte(641, options.sessionIdInLinks);
  byte(642, options.attachmentIcons, { none: 0, after: 1, before: 2 });
  byte(643, options.emoticons);
  return record;
}

// Windows-1252 text and bytes: bytes 0x80-0x9F are the characters below
// (the five Windows-1252 leaves undefined the control characters of their
// number), every other byte the character of its number. (Node's own
// 'windows-1252' decoder reads 0x80-0x9F as Latin-1 does.)
const HIGH = '\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F' +
  '\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178';
const charOf = (b) => (b >= 0x80 && b < 0xA0 ? HIGH[b - 0x80] : String.fromCharCode(b));
const fromText = new Map([...Array(256).keys()].map((b) => [charOf(b), b]));
export const windows1252Text = (bytes) => Array.from(bytes, charOf).join('');
export function windows1252Bytes(text) {
  if (text instanceof Uint8Array) return text;
  return Uint8Array.from([...text], (c) => {
    if (!fromText.has(c)) throw new Error(`no Windows-1252 byte for ${c}`);
    return fromText.get(c);
  });
}

// Calls of the C exports in one native process (web/native/web_native.cpp,
// Serve): each request an array of [kind, ...arguments], numbers and texts
// (strings of Windows-1252 characters or bytes).
export function native(requests) {
  const parts = [];
  const number = (n) => { const b = Buffer.alloc(4); b.writeInt32LE(n); parts.push(b); };
  for (const [kind, ...args] of requests) {
    parts.push(Buffer.from(kind));
    for (const a of args) {
      if (typeof a === 'number') {
        number(a);
      } else {
        const bytes = Buffer.from(windows1252Bytes(a));
        number(bytes.length);
        parts.push(bytes);
      }
    }
  }
  const run = spawnSync(NATIVE_PROGRAM, ['serve'], { input: Buffer.concat(parts), maxBuffer: 1 << 30 });
  if (run.status !== 0) throw new Error(`web_native serve failed: ${run.stderr}`);
  const out = run.stdout;
  let at = 0;
  const read = () => { const n = out.readInt32LE(at); at += 4; return n; };
  const text = () => { const n = read(); const b = out.subarray(at, at + n); at += n; return new Uint8Array(b); };
  return requests.map(([kind]) => {
    const code = read();
    if (kind === 'T') return { code, first: read(), second: read() };
    return { code, output: text() };
  });
}

// A small seeded generator (xorshift32), so a failure replays: PELLORA_SEED=n.
export function random(seed = Number(process.env.PELLORA_SEED ?? 1)) {
  let state = seed >>> 0 || 1;
  const next = () => {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state;
  };
  const below = (n) => next() % n;
  return {
    seed,
    below,
    chance: (p) => next() / 4294967296 < p,
    pick: (list) => list[below(list.length)],
  };
}

// The markup's tokens (fuzz/wiki.dict), the material of generated pages.
export const TOKENS = readFileSync(join(ROOT, 'fuzz/wiki.dict'), 'latin1').split('\n')
  .map((line) => /^[^#=]*="(.*)"$/.exec(line)?.[1])
  .filter((t) => t !== undefined)
  .map((t) => t.replace(/\\x([0-9a-fA-F]{2})|\\(.)/g, (_, hex, c) => (hex ? String.fromCharCode(parseInt(hex, 16)) : c)));
