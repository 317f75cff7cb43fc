// convert: byte for byte the native library's HTML, for bytes and strings.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  PELLORA_CLI, ROOT, TOKENS, loadModule, native, random, recordOf, windows1252Bytes, windows1252Text,
} from './helpers.mjs';

const p = await loadModule();

// A random configuration, as options for the module: texts as strings or
// as Windows-1252 bytes, switches as booleans or as any byte.
function randomOptions(r) {
  const options = {};
  const text = (length, alphabet) => Array.from({ length }, () => r.pick(alphabet)).join('');
  const maybeBytes = (value) => (r.chance(0.2) ? windows1252Bytes(value) : value);
  const texts = {
    serverName: ['wikihost', 'WikiHost:80', 'example.org', '', text(80, 'ab')],
    iconPath: ['images/', '/static/icons/', '', text(120, 'xy/')],
    sessionId: ['3F2A9C01D4E5B6A7', 'a"b<c>&d', text(120, '0123456789ABCDEF'), ''],
    cellClass: ['cell', 'a//b', '', 'caf\u00e9'],
    wikiName: ['w', text(80, 'n')],
  };
  for (const [name, values] of Object.entries(texts)) {
    if (r.chance(name === 'cellClass' || name === 'wikiName' ? 0.3 : 0.6)) options[name] = maybeBytes(r.pick(values));
  }
  const bytes = [0, 1, 2, 3, 255];
  if (r.chance(0.5)) options.sessionIdInLinks = r.chance(0.7) ? r.chance(0.5) : r.pick(bytes);
  if (r.chance(0.7)) options.emoticons = r.chance(0.7) ? r.chance(0.6) : r.pick(bytes);
  if (r.chance(0.6)) options.attachmentIcons = r.pick(['none', 'after', 'before', ...bytes]);
  if (r.chance(0.1)) options.reservedFlag = r.pick([true, ...bytes]);
  if (r.chance(0.3)) options.underlineLinks = r.chance(0.5);
  return options;
}

// A page of markup tokens, words and now and then any byte.
function randomPage(r) {
  const bytes = [];
  const length = r.below(r.chance(0.1) ? 4000 : 300);
  while (bytes.length < length) {
    const piece = r.chance(0.6) ? r.pick(TOKENS)
      : r.chance(0.8) ? r.pick(['word', ' ', 'x', 'wikihost/a.pdf', 'Caf\xe9', '\x80'])
        : String.fromCharCode(r.below(256));
    for (const c of piece) bytes.push(c.charCodeAt(0) & 0xFF);
  }
  return Uint8Array.from(bytes);
}

// The module's HTML and the native exports' for each [page, options].
function compare(cases, label) {
  const expected = native(cases.map(([page, options]) => [
    'C', recordOf(options), page, options.cellClass ?? '', options.underlineLinks ? 1 : 0]));
  cases.forEach(([page, options], i) => {
    assert.equal(expected[i].code, expected[i].output.length);
    const html = p.convert(page, options);
    assert.ok(html instanceof Uint8Array);
    if (Buffer.compare(html, expected[i].output) !== 0) {
      assert.fail(`${label} ${i} differs from the native library under ${JSON.stringify(options)}:\n` +
        `page ${JSON.stringify(windows1252Text(page))}`);
    }
  });
}

test('the sample page under random configurations', () => {
  const page = new Uint8Array(readFileSync(join(ROOT, 'examples/welcome.wiki')));
  const r = random();
  compare([[page, {}], [page, { emoticons: true, attachmentIcons: 'after' }],
    ...Array.from({ length: 30 }, () => [page, randomOptions(r)])], 'welcome.wiki');
});

test('the fuzz corpus', () => {
  const dir = join(ROOT, 'fuzz/corpus/convert');
  const r = random();
  compare(readdirSync(dir).map((name) => [new Uint8Array(readFileSync(join(dir, name))), randomOptions(r)]),
    'corpus file');
});

test('generated pages under random configurations', () => {
  const r = random();
  compare(Array.from({ length: 3000 }, () => [randomPage(r), randomOptions(r)]), `seed ${r.seed}, page`);
});

test('each call reads only its own options', () => {
  const page = new TextEncoder().encode('[http://wikihost/a.zip zip] :-)');
  const first = p.convert(page, { emoticons: true, attachmentIcons: 'before', serverName: 'wikihost', sessionId: 'S' });
  const plain = p.convert(page);
  compare([[page, {}]], 'after a configured call');
  assert.notDeepEqual(first, plain);
  assert.deepEqual(p.convert(page, { emoticons: true, attachmentIcons: 'before', serverName: 'wikihost', sessionId: 'S' }), first);
});

// The same through `pellora wiki --encoding utf-8`, each option under the
// command line's spelling of its name (serverName: --server-name) and value
// (true and false: on and off; bytes: their Windows-1252 characters).
function cli(page, options) {
  const args = ['wiki', '--encoding', 'utf-8'];
  for (const [name, value] of Object.entries(options)) {
    const option = `--${name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}`;
    if (name === 'underlineLinks') {
      if (value) args.push(option);
    } else if (typeof value === 'boolean') {
      args.push(`${option}=${value ? 'on' : 'off'}`);
    } else {
      args.push(`${option}=${value instanceof Uint8Array ? windows1252Text(value) : value}`);
    }
  }
  const run = spawnSync(PELLORA_CLI, args, { input: Buffer.from(page, 'utf8') });
  if (run.status !== 0) throw new Error(`pellora ${args.join(' ')}: ${run.stderr}`);
  return run.stdout.toString('utf8');
}

test('a string converts as pellora wiki --encoding utf-8 converts it', () => {
  const welcome = readFileSync(join(ROOT, 'examples/welcome.wiki'), 'latin1');
  const pages = [
    welcome,
    '\uFEFF== Caf\u00e9 ==\r\n**\u03a9** \u2713 \u{1F600} \u20ac \u0080 \u009d {{{\n\u00a3 \u20ac\n}}}',
    'text before\u0000 after the zero',
    '\uFEFF\uFEFF[http://wikihost/\u00e9.pdf \u00c9t\u00e9] :-) ;-)\n  * \u2022 item',
    '|| \u00e4 || \u4e2d\u6587 ||\n|| b || c ||',
    '',
  ];
  const r = random();
  for (const page of pages) {
    for (const options of [{}, { emoticons: true, attachmentIcons: 'after', serverName: 'wikihost' }, randomOptions(r)]) {
      if (options.serverName?.length === 0) delete options.serverName;  // the CLI takes no empty value
      assert.equal(p.convert(page, options), cli(page, options), `${JSON.stringify(page.slice(0, 40))} ${JSON.stringify(options)}`);
    }
  }
});

test('a lone surrogate is a TypeError naming its offset', () => {
  for (const [page, offset] of [['ab\uD800', 2], ['\uDC00x', 0], ['\u{1F600}\uDE00\uD83D', 2], ['x\uDBFFy', 1]]) {
    assert.throws(() => p.convert(page), (e) => e instanceof TypeError && e.message.includes(`at offset ${offset}`), page);
  }
  assert.equal(typeof p.convert('\u{1F600}'), 'string');
});

test('every option and value is the command line\'s', () => {
  const page = '== H ==\n[http://wikihost/a.pdf doc] [/local x] http://wikihost/b.zip :-) ;-) x\n|| a || b ||\n';
  const values = {
    serverName: ['wikihost', 'caf\u00e9\u20ac', windows1252Bytes('wikihost')],
    iconPath: ['/static/', windows1252Bytes('\u00e9/')],
    spareIconPath: ['x'],
    sessionId: ['S1', windows1252Bytes('a&b')],
    baseUrl: ['http://x/'],
    wikiName: ['w'],
    reservedFlag: [true, false, 255, 'on'],
    sessionIdInLinks: [true, false, 0, 1, 2, 'on', 'off', '1'],
    attachmentIcons: ['none', 'after', 'before', 0, 1, 2, 3, 255, '2', '007'],
    emoticons: [true, false, 0, 1, 2, 255, 'on', 'off', '1', '255'],
    cellClass: ['cell', new Uint8Array([65]), windows1252Bytes('c\u00e9')],
    underlineLinks: [true, false],
  };
  const base = { serverName: 'wikihost', sessionId: 'S0', emoticons: true, attachmentIcons: 'after' };
  const carriedOnly = ['spareIconPath', 'baseUrl', 'wikiName', 'reservedFlag'];
  for (const [name, list] of Object.entries(values)) {
    const pages = new Set();
    for (const value of list) {
      const options = { ...base, [name]: value };
      const html = p.convert(page, options);
      assert.equal(html, cli(page, options), `${name}: ${value}`);
      pages.add(html);
    }
    // (the page shows every option the converter reads)
    if (!carriedOnly.includes(name)) assert.ok(pages.size > 1, `${name} changed nothing`);
  }
});

test('options are the object\'s own properties', () => {
  const page = '[http://localhost/a.zip zip] :-) x';
  const plain = p.convert(page);
  const inherited = Object.create({ emoticons: true, attachmentIcons: 'after', notAnOption: 1 });
  assert.equal(p.convert(page, inherited), plain);
  assert.equal(p.convert(page, { emoticons: undefined }), plain);
  const own = Object.assign(Object.create({ emoticons: false }), { emoticons: true });
  assert.equal(p.convert(page, own), p.convert(page, { emoticons: true }));
  assert.notEqual(p.convert(page, own), plain);
});

test('a value out of range or of the wrong type is refused, naming the option', () => {
  const long = (n) => 'w'.repeat(n);
  assert.equal(typeof p.convert('x', { serverName: long(80), iconPath: long(120), sessionId: long(120),
    wikiName: long(80), baseUrl: long(120), spareIconPath: long(120) }), 'string');
  const refused = [
    [RangeError, { serverName: long(81) }, { iconPath: long(121) }, { sessionId: long(121) },
      { wikiName: long(81) }, { baseUrl: long(121) }, { spareIconPath: long(121) },
      { serverName: new Uint8Array(81).fill(65) }, { serverName: '\u00e9'.repeat(81) },
      { serverName: '\u03a9' }, { cellClass: '\u2713' }, { sessionId: '\uD800' },
      { iconPath: 'a\u0000' }, { cellClass: new Uint8Array([65, 0]) },
      { emoticons: 256 }, { emoticons: -1 }, { emoticons: 1.5 }, { sessionIdInLinks: 2 ** 32 + 1 },
      { reservedFlag: 300 }, { attachmentIcons: 'sideways' }, { attachmentIcons: 256 },
      { emoticons: 'maybe' }, { emoticons: '256' }, { emoticons: '0x1' }, { emoticons: '' },
      { attachmentIcons: 'on' }, { emoticons: 'ON' }, { emoticons: ' 1' }],
    [TypeError, { underlineLinks: 'yes' }, { underlineLinks: 1 }, { serverName: 5 },
      { cellClass: 5 }, { attachmentIcons: true }, { sessionIdInLinks: null }, { emoticons: 1n },
      { emoticon: true }],
  ];
  // The messages say what was wrong, as the other surfaces do.
  const messages = [
    [{ emoticons: 'maybe' }, "convert: invalid value 'maybe' for emoticons (off, on or a number 0-255)"],
    [{ attachmentIcons: 256 }, 'convert: invalid value 256 for attachmentIcons (none, after, before or a number 0-255)'],
    [{ serverName: long(81) }, 'convert: value of serverName is longer than 80 bytes'],
    [{ iconPath: 'ab\u0000' }, 'convert: value of iconPath holds a zero at index 2'],
    [{ serverName: 'a\u{1F600}\u03a9' }, "convert: value of serverName: a character Windows-1252 lacks ('\u{1F600}') at index 1"],
  ];
  for (const [options, message] of messages) assert.throws(() => p.convert('x', options), { message });
  for (const [Kind, ...cases] of refused) {
    for (const options of cases) {
      const [name] = Object.keys(options);
      assert.throws(() => p.convert('x', options), (e) => e instanceof Kind && e.message.includes(name),
        `${Kind.name} for ${name}: ${String(options[name]).slice(0, 20)}`);
    }
  }
  assert.throws(() => p.convert(5), TypeError);
  assert.throws(() => p.convert('x', 'emoticons'), TypeError);
});
