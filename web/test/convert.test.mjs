// convert: byte for byte the native library's HTML, for bytes and strings.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  PELLORA_CLI, ROOT, TOKENS, loadModule, native, random, recordOf, windows1252Text,
} from './helpers.mjs';

const p = await loadModule();

// A random configuration, as options for the module.
function randomOptions(r) {
  const options = {};
  const text = (length, alphabet) => Array.from({ length }, () => r.pick(alphabet)).join('');
  if (r.chance(0.7)) options.serverName = r.pick(['wikihost', 'WikiHost:80', 'example.org', '', text(80, 'ab')]);
  if (r.chance(0.5)) options.iconPath = r.pick(['images/', '/static/icons/', '', text(120, 'xy/')]);
  if (r.chance(0.6)) options.sessionId = r.pick(['3F2A9C01D4E5B6A7', 'a"b<c>&d', text(120, '0123456789ABCDEF'), '']);
  if (r.chance(0.5)) options.sessionIdInLinks = r.chance(0.5);
  if (r.chance(0.7)) options.emoticons = r.chance(0.6);
  if (r.chance(0.6)) options.attachmentIcons = r.pick(['none', 'after', 'before']);
  if (r.chance(0.3)) options.underlineLinks = r.chance(0.5);
  if (r.chance(0.3)) options.cellClass = r.pick(['cell', 'a//b', '']);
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

// The same through `pellora wiki --encoding utf-8`.
function cli(page, options) {
  const args = ['wiki', '--encoding', 'utf-8'];
  const names = { serverName: 'server-name', iconPath: 'icon-path', sessionId: 'session-id', cellClass: 'cell-class' };
  for (const [name, value] of Object.entries(options)) {
    if (names[name]) args.push(`--${names[name]}=${value}`);
    else if (name === 'attachmentIcons') args.push(`--attachment-icons=${value}`);
    else if (value && name === 'underlineLinks') args.push('--underline-links');
    else args.push(`--${name === 'emoticons' ? 'emoticons' : 'session-id-in-links'}=${value ? 'on' : 'off'}`);
  }
  return execFileSync(PELLORA_CLI, args, { input: Buffer.from(page, 'utf8'), stdio: ['pipe', 'pipe', 'ignore'] }).toString('utf8');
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
      if (options.serverName === '') delete options.serverName;  // the CLI takes no empty value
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

test('options are checked', () => {
  const long = (n) => 'w'.repeat(n);
  assert.equal(typeof p.convert('x', { serverName: long(80), iconPath: long(120), sessionId: long(120) }), 'string');
  const ranges = [
    { serverName: long(81) }, { iconPath: long(121) }, { sessionId: long(121) },
    { serverName: '\u03a9' }, { iconPath: 'a\u0000' }, { cellClass: '\u2713' }, { sessionId: '\uD800' },
    { attachmentIcons: 'sideways' }, { serverName: '\u00e9'.repeat(81) },
  ];
  for (const options of ranges) assert.throws(() => p.convert('x', options), RangeError, JSON.stringify(options));
  const types = [{ emoticons: 1 }, { underlineLinks: 'yes' }, { serverName: 5 }, { emoticon: true }];
  for (const options of types) assert.throws(() => p.convert('x', options), TypeError, JSON.stringify(options));
  assert.throws(() => p.convert(5), TypeError);
  // Characters of Windows-1252 beyond ASCII are fine.
  const html = p.convert('[/x y]', { serverName: 'caf\u00e9\u20ac' });
  assert.match(html, /caf\u00e9\u20ac/);
});
