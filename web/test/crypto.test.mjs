// encryptText, decryptText and the session identifiers against the native
// exports, and their failures.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { PelloraError, loadModule, native, random, windows1252Bytes, windows1252Text } from './helpers.mjs';

const p = await loadModule();
const r = random();
const bytes = (n, low = 1) => Uint8Array.from({ length: n }, () => low + r.below(256 - low));

test('encryptText and decryptText give what AESEncrypt and AESDecrypt give', () => {
  const cases = Array.from({ length: 300 }, () => [bytes(r.below(70)), bytes(r.below(24))]);
  cases.push(['secret', 'key'], ['Caf\u00e9 \u20ac', ''], ['x', new Uint8Array([65, 0, 66])]);
  const encrypted = native(cases.map(([text, key]) => ['E', text, key]));
  const hexes = [];
  cases.forEach(([text, key], i) => {
    const asText = r.chance(0.5) && text instanceof Uint8Array ? windows1252Text(text) : text;
    if (encrypted[i].code !== 0) {
      assert.throws(() => p.encryptText(asText, key), (e) => e.code === encrypted[i].code);
      return;
    }
    const hex = p.encryptText(asText, key);
    if (asText instanceof Uint8Array) assert.deepEqual(hex, encrypted[i].output);
    else assert.equal(hex, Buffer.from(encrypted[i].output).toString('latin1'));
    hexes.push([hex, key]);
  });
  // Decryption of those, of altered ones and of texts that are no ciphertext.
  const digits = '0123456789abcdefABCDEF';
  for (let i = 0; i < 200; ++i) {
    const length = r.below(80);
    let hex = Array.from({ length }, () => r.pick(digits)).join('');
    if (r.chance(0.2)) hex = hex.slice(0, r.below(length + 1)) + r.pick('xg \u00e9') + hex.slice(r.below(length + 1));
    hexes.push([hex, bytes(r.below(20))]);
  }
  hexes.push(['', 'k'], ['123456', 'k'], ['1234567', 'k'], ['12345678', 'k']);
  const decrypted = native(hexes.map(([hex, key]) => ['D', hex, key]));
  hexes.forEach(([hex, key], i) => {
    if (decrypted[i].code !== 0) {
      assert.throws(() => p.decryptText(hex, key), (e) => e instanceof PelloraError && e.code === decrypted[i].code, hex);
    } else if (hex instanceof Uint8Array) {
      assert.deepEqual(p.decryptText(hex, key), decrypted[i].output, hex);
    } else {
      assert.equal(p.decryptText(hex, key), windows1252Text(decrypted[i].output), hex);
    }
  });
  assert.ok(decrypted.some((d) => d.code === 8) && decrypted.some((d) => d.code === 1) && decrypted.some((d) => d.code === 7));
});

test('the plaintext comes back in the type it went in, up to its first zero', () => {
  const key = bytes(16);
  // Every byte but zero, and texts of the lengths around a block.
  const every = Uint8Array.from({ length: 255 }, (_, i) => i + 1);
  for (const text of ['a', 'x'.repeat(16), 'y'.repeat(17), '\u00ff\u20ac\u0081\u009d', windows1252Text(every)]) {
    const hex = p.encryptText(text, key);
    assert.equal(typeof hex, 'string');
    assert.equal(p.decryptText(hex, key), text);
    const asBytes = windows1252Bytes(text);
    const hexBytes = p.encryptText(asBytes, key);
    assert.ok(hexBytes instanceof Uint8Array);
    assert.equal(Buffer.from(hexBytes).toString('latin1'), hex);
    assert.deepEqual(p.decryptText(hexBytes, key), asBytes);
  }
  // A key ends at its first zero, as AESEncrypt reads it.
  assert.equal(p.encryptText('ab', 'k\u0000x'), p.encryptText('ab', 'k'));
});

test('a text to encrypt that decryption could not give back is refused', () => {
  const cases = [
    ['ab\u0000cd', /^encryptText: the text holds a zero at index 2, where decryption would end$/],
    [new Uint8Array([65, 0]), /holds a zero at index 1/],
    ['caf\u00e9 \u03a9', /^encryptText: the text: a character Windows-1252 lacks \('\u03a9'\) at index 5$/],
    ['\u{1F600}', /lacks \('\u{1F600}'\) at index 0/u],
  ];
  for (const [text, message] of cases) {
    assert.throws(() => p.encryptText(text, 'k'), (e) => e instanceof RangeError && message.test(e.message), String(text));
  }
  assert.throws(() => p.encryptText('x', '\u2713'), /key: a character Windows-1252 lacks/);
});

test('crypt failures are PelloraErrors that say which', () => {
  const cases = [
    [() => p.encryptText('', 'k'), 7, /empty/],
    [() => p.encryptText(new Uint8Array(0), 'k'), 7, /empty/],
    [() => p.decryptText('0400000zz', 'k'), 8, /not hexadecimal/],
    [() => p.decryptText('04\u03a9', 'k'), 8, /not hexadecimal/],
    [() => p.decryptText('04000000', 'k'), 1, /no whole blocks after the length field/],
    [() => p.decryptText('1234567', 'k'), 1, /no whole blocks after the length field/],
    [() => p.decryptText('123456', 'k'), 1, /too short for a length field/],
    [() => p.decryptSessionId('not hex'), 1, /not hexadecimal/],
    [() => p.decryptSessionId(p.encryptText('12', 'localhost')), 1, /holds no "\?" \(wrong server name\?\)/],
    [() => p.decryptSessionId(p.encryptText('12?x', 'localhost')), 1, /a number did not parse or is -1/],
    [() => p.decryptSessionId(p.encryptSessionId(1, 2, 'a')), 1, /./],
  ];
  for (const [call, code, reason] of cases) {
    assert.throws(call, (e) => {
      assert.ok(e instanceof PelloraError && e instanceof Error, `${e}`);
      assert.equal(e.name, 'PelloraError');
      assert.equal(e.code, code);
      assert.match(e.reason, reason);
      assert.equal(e.message, `${e.operation} failed with code ${code}: ${e.reason}`);
      return true;
    });
  }
  // What the library never sees is refused before it, as other mistakes are.
  assert.throws(() => p.encryptText(5, 'k'), TypeError);
  assert.throws(() => p.decryptText(null, 'k'), TypeError);
});

test('session identifiers are those of EncryptSessionId and DecryptSessionId', () => {
  const servers = ['localhost', 'wikihost', 'Caf\u00e9.example', '', 'x'.repeat(80)];
  const numbers = () => r.pick([0, -1, 1, 2147483647, -2147483648, r.below(1 << 30), -r.below(1 << 30)]);
  const cases = Array.from({ length: 200 }, () => [r.pick(servers), numbers(), numbers()]);
  const encrypted = native(cases.map(([server, first, second]) => ['S', server, first, second]));
  const ids = [];
  cases.forEach(([server, first, second], i) => {
    assert.equal(encrypted[i].code, 0);
    const id = p.encryptSessionId(first, second, server);
    assert.equal(id, Buffer.from(encrypted[i].output).toString('latin1'));
    ids.push([r.chance(0.3) ? r.pick(servers) : server, r.chance(0.2) ? id.slice(0, r.below(id.length)) : id]);
  });
  ids.push(['wikihost', ''], ['wikihost', 'not hex'], ['wikihost', p.encryptText('no question mark', 'wikihost')],
    ['wikihost', p.encryptText('12?', 'wikihost')]);
  const decrypted = native(ids.map(([server, id]) => ['T', server, id]));
  ids.forEach(([server, id], i) => {
    const { code, first, second } = decrypted[i];
    if (code === 0) {
      assert.deepEqual(p.decryptSessionId(id, server), { first, second });
    } else {
      assert.throws(() => p.decryptSessionId(id, server),
        (e) => e instanceof PelloraError && e.code === code && e.first === first && e.second === second);
    }
  });
  assert.ok(decrypted.some((d) => d.code === 0) && decrypted.some((d) => d.code === 1));
  assert.deepEqual(p.decryptSessionId(p.encryptSessionId(42, 7)), { first: 42, second: 7 });
  assert.throws(() => p.encryptSessionId(1.5, 2), RangeError);
  for (const [n, Kind] of [[2 ** 31, RangeError], [-(2 ** 31) - 1, RangeError], [2 ** 32 + 42, RangeError],
    [Infinity, RangeError], [NaN, RangeError], ['1', TypeError], [1n, TypeError]]) {
    assert.throws(() => p.encryptSessionId(n, 2), Kind, String(n));
    assert.throws(() => p.encryptSessionId(2, n), Kind, String(n));
  }
  assert.throws(() => p.encryptSessionId(2 ** 32 + 42, 7),
    { message: 'encryptSessionId: first must be a 32-bit integer, -2147483648 to 2147483647, got 4294967338' });
  assert.equal(p.encryptSessionId(42, 7, new Uint8Array([119])), p.encryptSessionId(42, 7, 'w'));
  assert.throws(() => p.encryptSessionId(1, 2, 'x'.repeat(81)), RangeError);
  assert.throws(() => p.decryptSessionId('0'.repeat(121)), RangeError);
});
