// The ES module around the WebAssembly build: what createPellora() gives.
// web/src/assemble.mjs puts emscripten's loader and the .wasm (as base64)
// in front of this text to make dist/pellora.mjs; it does not load alone.
//
// Every call copies its arguments into the instance's memory, calls the
// library's C exports there (through web/src/pellora_web.cpp) and copies the
// result out, so nothing a caller holds points into that memory.

// The options: each record field under the camelCase form of its
// `pellora wiki` option name, and the two arguments of the conversion.
// Texts: [offset, size] in the 644-byte WikiConfig record.
const TEXT_FIELDS = {
  serverName: [0, 80],
  iconPath: [80, 120],
  spareIconPath: [200, 120],
  sessionId: [320, 120],
  baseUrl: [440, 120],
  wikiName: [560, 80],
};
// One-byte fields: their offset and the names of their values. Each also
// takes true and false, any number 0-255 and the decimal digits of one, as
// `pellora wiki` takes them.
const SWITCH = { off: 0, on: 1 };
const BYTE_FIELDS = {
  reservedFlag: [640, SWITCH],
  sessionIdInLinks: [641, SWITCH],
  attachmentIcons: [642, { none: 0, after: 1, before: 2 }],
  emoticons: [643, SWITCH],
};
const RECORD_SIZE = 644;
const SESSION_RECORD_SIZE = 128;
const CIPHER_TEXT_SIZE = 120;
const OPTION_NAMES = new Set([...Object.keys(TEXT_FIELDS), ...Object.keys(BYTE_FIELDS), 'cellClass',
  'underlineLinks']);

// Result codes of the glue, beside those of the exports.
const OUT_OF_MEMORY = -1;
const UNMAPPABLE = -3;

/**
 * A failing result code of the library: `code` is the code (-1: out of
 * memory), `reason` says why in the words of the pellora program's
 * messages, `operation` names the function that failed. A session
 * identifier that gave no two numbers also sets `first` and `second`, -1
 * for a number not recovered.
 */
export class PelloraError extends Error {
  constructor(operation, code, reason, numbers) {
    super(`${operation} failed with code ${code}: ${reason}`);
    this.name = 'PelloraError';
    this.operation = operation;
    this.code = code;
    this.reason = reason;
    if (numbers) Object.assign(this, { first: numbers.first, second: numbers.second });
  }
}

/** The library's release version, that of every Pellora package built with this one. */
export const version = VERSION;

let compiled;  // the compiled module, shared by every instance

function wasmBytes() {
  if (typeof Buffer === 'function') return Buffer.from(WASM_BASE64, 'base64');
  const text = atob(WASM_BASE64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

function failure(operation, code, what, numbers) {
  return new PelloraError(operation, code, what, numbers);
}

// A value in messages, as a caller wrote it.
function shown(value) {
  return typeof value === 'string' ? `'${value}'` : String(value);
}

// The offset of the first surrogate without its partner, or -1.
function loneSurrogateAt(text) {
  if (typeof text.isWellFormed === 'function' && text.isWellFormed()) return -1;
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    if (c >= 0xD800 && c <= 0xDBFF) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) ++i;
      else return i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return i;
    }
  }
  return -1;
}

function isAscii(text) {
  for (let i = 0; i < text.length; ++i) if (text.charCodeAt(i) > 0x7F) return false;
  return true;
}

export default async function createPellora() {
  compiled ??= WebAssembly.compile(wasmBytes());
  const module = await compiled;
  const wasm = await createPelloraWasm({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
  });
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const latin1 = new TextDecoder('latin1');  // bytes 0-255 as the same code units, for hex text

  // A block for the configuration record and the session record, kept for
  // the instance's life.
  const block = wasm._malloc(RECORD_SIZE + SESSION_RECORD_SIZE);
  const sessionRecord = block + RECORD_SIZE;
  if (!block) throw failure('createPellora', OUT_OF_MEMORY, 'out of memory');

  const heap = () => wasm.HEAPU8;

  function allocate(operation, size) {
    const at = wasm._malloc(size);
    if (!at) throw failure(operation, OUT_OF_MEMORY, 'out of memory');
    return at;
  }

  function output(length) {
    const at = wasm._pellora_web_output();
    return heap().subarray(at, at + length);
  }

  // A string of Windows-1252 characters as its bytes, through the library's
  // mapping. RangeError naming `what` (and the index) for any other
  // character.
  function windows1252(operation, what, text) {
    if (isAscii(text)) {
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      return bytes;
    }
    const utf8 = encoder.encode(text);
    const at = allocate(operation, utf8.length + 1);
    try {
      heap().set(utf8, at);
      const length = wasm._pellora_web_to_windows1252(at, utf8.length);
      if (length === OUT_OF_MEMORY) throw failure(operation, OUT_OF_MEMORY, 'out of memory');
      if (length === UNMAPPABLE) {
        const index = decoder.decode(utf8.subarray(0, wasm._pellora_web_failed_at())).length;
        const character = String.fromCodePoint(text.codePointAt(index));
        throw new RangeError(`${operation}: ${what}: a character Windows-1252 lacks ` +
          `(${shown(character)}) at index ${index}`);
      }
      if (length < 0) {
        const index = loneSurrogateAt(text);
        throw new RangeError(`${operation}: ${what}: a lone surrogate at index ${index}`);
      }
      return output(length).slice();
    } finally {
      wasm._free(at);
    }
  }

  // A string (Windows-1252 characters) or a Uint8Array (bytes taken as they
  // are), as bytes.
  function bytesOf(operation, name, value, what = name) {
    if (value instanceof Uint8Array) return value;
    if (typeof value !== 'string') {
      throw new TypeError(`${operation}: ${name} must be a string or a Uint8Array`);
    }
    return windows1252(operation, what, value);
  }

  // Bytes up to their first zero, as the C exports read a text.
  const toZero = (bytes) => {
    const zero = bytes.indexOf(0);
    return zero < 0 ? bytes : bytes.subarray(0, zero);
  };

  // The value of a text option, checked against the room of its field
  // (size, or none). A zero is refused, not taken as the end: what follows
  // it would be lost without a word.
  function textOption(operation, name, value, size) {
    const bytes = bytesOf(operation, name, value, `value of ${name}`);
    const zero = bytes.indexOf(0);
    if (zero >= 0) throw new RangeError(`${operation}: value of ${name} holds a zero at index ${zero}`);
    if (size !== undefined && bytes.length > size) {
      throw new RangeError(`${operation}: value of ${name} is longer than ${size} bytes`);
    }
    return bytes;
  }

  // The value of a one-byte option: true or false, one of its names, a
  // number 0-255 or its decimal digits.
  function byteOption(operation, name, value, names) {
    // (true and false stand for on and off, where those are names)
    if (typeof value === 'boolean' && names === SWITCH) return value ? 1 : 0;
    if (typeof value === 'number') {
      if (Number.isInteger(value) && value >= 0 && value <= 255) return value;
    } else if (typeof value === 'string') {
      if (Object.hasOwn(names, value)) return names[value];
      if (/^[0-9]{1,3}$/.test(value) && Number(value) <= 255) return Number(value);
    } else {
      const kinds = names === SWITCH ? 'a boolean, a number or a string' : 'a number or a string';
      throw new TypeError(`${operation}: ${name} must be ${kinds}, not ${typeof value}`);
    }
    throw new RangeError(`${operation}: invalid value ${shown(value)} for ${name} ` +
      `(${Object.keys(names).join(', ')} or a number 0-255)`);
  }

  // Copies bytes with a zero byte after them into new memory.
  function place(operation, bytes) {
    const at = allocate(operation, bytes.length + 1);
    const memory = heap();
    memory.set(bytes, at);
    memory[at + bytes.length] = 0;
    return at;
  }

  // The options as a record in the block; the cell class and link style.
  // Only the object's own properties count (an inherited one is no option
  // given), and one whose value is undefined is left out.
  function configure(operation, options) {
    if (options === undefined || options === null) options = {};
    if (typeof options !== 'object') throw new TypeError(`${operation}: options must be an object`);
    for (const name of Object.keys(options)) {
      if (!OPTION_NAMES.has(name)) throw new TypeError(`${operation}: unknown option ${name}`);
    }
    const given = (name) => (Object.hasOwn(options, name) ? options[name] : undefined);
    const fields = [];
    for (const [name, [offset, size]] of Object.entries(TEXT_FIELDS)) {
      const value = given(name);
      if (value !== undefined) fields.push([offset, size, textOption(operation, name, value, size)]);
    }
    const bytes = [];
    for (const [name, [offset, names]] of Object.entries(BYTE_FIELDS)) {
      const value = given(name);
      if (value !== undefined) bytes.push([offset, byteOption(operation, name, value, names)]);
    }
    const underline = given('underlineLinks');
    if (underline !== undefined && typeof underline !== 'boolean') {
      throw new TypeError(`${operation}: underlineLinks must be a boolean`);
    }
    const cellClass = given('cellClass');
    const cell = cellClass === undefined ? new Uint8Array(0) : textOption(operation, 'cellClass', cellClass);

    wasm._pellora_web_default_config(block);
    const memory = heap();
    for (const [offset, size, text] of fields) {
      memory.fill(0, block + offset, block + offset + size);
      memory.set(text, block + offset);
    }
    for (const [offset, value] of bytes) memory[block + offset] = value;
    return { cellClass: cell, underline: underline ? 1 : 0 };
  }

  function convert(page, options) {
    const operation = 'convert';
    const { cellClass, underline } = configure(operation, options);
    const cell = place(operation, cellClass);
    try {
      if (page instanceof Uint8Array) {
        const at = place(operation, page);
        try {
          const length = wasm._pellora_web_convert(block, at, page.length, cell, underline);
          if (length < 0) throw failure(operation, length, 'out of memory');
          return output(length).slice();
        } finally {
          wasm._free(at);
        }
      }
      if (typeof page !== 'string') {
        throw new TypeError(`${operation}: the page must be a string or a Uint8Array`);
      }
      const lone = loneSurrogateAt(page);
      if (lone >= 0) {
        const unit = page.charCodeAt(lone).toString(16).toUpperCase();
        throw new TypeError(`${operation}: the page holds a lone surrogate (U+${unit}) at offset ${lone}`);
      }
      const room = 3 * page.length;
      const at = allocate(operation, room + 1);
      try {
        const { written } = encoder.encodeInto(page, heap().subarray(at, at + room));
        const length = wasm._pellora_web_convert_utf8(block, at, written, cell, underline);
        if (length < 0) throw failure(operation, OUT_OF_MEMORY, 'out of memory');
        return decoder.decode(output(length));
      } finally {
        wasm._free(at);
      }
    } finally {
      wasm._free(cell);
    }
  }

  // A key: Windows-1252 characters or bytes, up to the first zero.
  const keyOf = (operation, key) => toZero(bytesOf(operation, 'key', key));

  // Hexadecimal text as bytes up to its first zero: a character beyond
  // ASCII becomes "?", which is no digit either, so that the library refuses
  // it as it refuses any other (code 8).
  function hexOf(operation, name, hex) {
    if (hex instanceof Uint8Array) return toZero(hex);
    if (typeof hex !== 'string') throw new TypeError(`${operation}: ${name} must be a string or a Uint8Array`);
    const bytes = new Uint8Array(hex.length);
    for (let i = 0; i < hex.length; ++i) {
      const c = hex.charCodeAt(i);
      bytes[i] = c < 0x80 ? c : 0x3F;
    }
    return toZero(bytes);
  }

  // Runs call(textAt, length, keyAt) on text and key placed in memory; the
  // result's bytes, up to their zero. On a failure code the output holds
  // the reason, or none.
  function crypt(operation, call, text, key, fallback) {
    const textAt = place(operation, text);
    try {
      const keyAt = place(operation, key);
      try {
        const code = call(textAt, text.length, keyAt);
        const at = wasm._pellora_web_output();
        const result = heap().subarray(at, heap().indexOf(0, at));
        if (code === OUT_OF_MEMORY) throw failure(operation, code, 'out of memory');
        if (code !== 0) throw failure(operation, code, fallback ?? latin1.decode(result));
        return result;
      } finally {
        wasm._free(keyAt);
      }
    } finally {
      wasm._free(textAt);
    }
  }

  // A string gives a string and a Uint8Array a Uint8Array, so that
  // decryptText gives back the plaintext in the type it went in. A zero is
  // refused: decryption would end there.
  function encryptText(text, key) {
    const operation = 'encryptText';
    const plain = bytesOf(operation, 'text', text, 'the text');
    const zero = plain.indexOf(0);
    if (zero >= 0) {
      throw new RangeError(`${operation}: the text holds a zero at index ${zero}, where decryption would end`);
    }
    const hex = crypt(operation, (p, n, k) => {
      const code = wasm._pellora_web_encrypt_text(p, n, k);
      return code === 1 ? OUT_OF_MEMORY : code;  // AESEncrypt's 1: out of memory
    }, plain, keyOf(operation, key), 'empty input');
    return text instanceof Uint8Array ? hex.slice() : latin1.decode(hex);
  }

  // The plaintext as a string (its Windows-1252 characters) for a string,
  // as a Uint8Array of its bytes for a Uint8Array.
  function decryptText(hex, key) {
    const operation = 'decryptText';
    const utf8 = !(hex instanceof Uint8Array);
    const plain = crypt(operation, (c, n, k) => wasm._pellora_web_decrypt_text(c, n, k, utf8 ? 1 : 0),
      hexOf(operation, 'hex', hex), keyOf(operation, key));
    return utf8 ? decoder.decode(plain) : plain.slice();
  }

  function serverNameOf(operation, serverName) {
    return textOption(operation, 'serverName', serverName ?? 'localhost', TEXT_FIELDS.serverName[1]);
  }

  function sessionNumbers() {
    const view = new DataView(heap().buffer, sessionRecord, 8);
    return { first: view.getInt32(0, true), second: view.getInt32(4, true) };
  }

  function encryptSessionId(first, second, serverName) {
    const operation = 'encryptSessionId';
    for (const [name, n] of [['first', first], ['second', second]]) {
      if (typeof n !== 'number') throw new TypeError(`${operation}: ${name} must be a number, not ${typeof n}`);
      if (!Number.isInteger(n) || n < -0x80000000 || n > 0x7FFFFFFF) {
        throw new RangeError(`${operation}: ${name} must be a 32-bit integer, -2147483648 to 2147483647, got ${n}`);
      }
    }
    const server = place(operation, serverNameOf(operation, serverName));
    try {
      heap().fill(0, sessionRecord, sessionRecord + SESSION_RECORD_SIZE);
      const view = new DataView(heap().buffer, sessionRecord, 8);
      view.setInt32(0, first, true);
      view.setInt32(4, second, true);
      const code = wasm._EncryptSessionIdWith(server, sessionRecord);
      if (code !== 0) throw failure(operation, code, 'out of memory');
      const cipher = sessionRecord + 8;
      return latin1.decode(heap().subarray(cipher, heap().indexOf(0, cipher)));
    } finally {
      wasm._free(server);
    }
  }

  function decryptSessionId(hex, serverName) {
    const operation = 'decryptSessionId';
    const text = hexOf(operation, 'the session identifier', hex);
    if (text.length > CIPHER_TEXT_SIZE) {
      throw new RangeError(`${operation}: a session identifier holds at most ${CIPHER_TEXT_SIZE} characters`);
    }
    const server = place(operation, serverNameOf(operation, serverName));
    try {
      heap().fill(0, sessionRecord, sessionRecord + SESSION_RECORD_SIZE);
      heap().set(text, sessionRecord + 8);
      const code = wasm._DecryptSessionIdWith(server, sessionRecord);
      const numbers = sessionNumbers();
      if (code === 0) return numbers;
      // Why, from the identifier as it was given (the record now holds what
      // the decryption left there).
      let reason = 'out of memory';
      if (code === 1) {
        const id = place(operation, text);
        try {
          const length = wasm._pellora_web_session_failure(server, id);
          reason = length > 0 ? latin1.decode(output(length)) : 'a number could not be recovered';
        } finally {
          wasm._free(id);
        }
      }
      throw failure(operation, code, reason, numbers);
    } finally {
      wasm._free(server);
    }
  }

  return Object.freeze({ convert, encryptText, decryptText, encryptSessionId, decryptSessionId, version });
}
