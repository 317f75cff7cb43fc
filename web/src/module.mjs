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
// One-byte fields: their offset and the names of their values; any byte
// 0-255 is taken as it is, as the command line takes it.
const BYTE_FIELDS = {
  reservedFlag: [640, 'true, false or a number 0-255'],
  sessionIdInLinks: [641, 'true, false or a number 0-255'],
  attachmentIcons: [642, "'none', 'after', 'before' or a number 0-255", { none: 0, after: 1, before: 2 }],
  emoticons: [643, 'true, false or a number 0-255'],
};
const RECORD_SIZE = 644;
const SESSION_RECORD_SIZE = 128;
const CIPHER_TEXT_SIZE = 120;
const OPTION_NAMES = new Set([...Object.keys(TEXT_FIELDS), ...Object.keys(BYTE_FIELDS), 'cellClass',
  'underlineLinks']);

// Result codes of the glue, beside those of the exports.
const OUT_OF_MEMORY = -1;
const UNMAPPABLE = -3;

const CRYPT_FAILURES = {
  1: 'no whole block follows the length field, or the text is too short to hold it',
  7: 'the text is empty',
  8: 'a character is not a hexadecimal digit',
};

/**
 * A failing result code of the library: `code` is the code (-1: out of
 * memory), `operation` the function that failed.
 */
export class PelloraError extends Error {
  constructor(operation, code, reason) {
    super(`${operation}: ${reason} (result ${code})`);
    this.name = 'PelloraError';
    this.code = code;
    this.operation = operation;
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

function failure(operation, code, what) {
  return new PelloraError(operation, code, what);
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
  // mapping. RangeError naming the option for any other character.
  function windows1252(operation, name, text) {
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
      if (length < 0) {
        throw new RangeError(`${operation}: ${name} holds a character that Windows-1252 lacks`);
      }
      return output(length).slice();
    } finally {
      wasm._free(at);
    }
  }

  // A string (Windows-1252 characters) or a Uint8Array (bytes taken as they
  // are), as bytes.
  function bytesOf(operation, name, value) {
    if (value instanceof Uint8Array) return value;
    if (typeof value !== 'string') {
      throw new TypeError(`${operation}: ${name} must be a string or a Uint8Array`);
    }
    return windows1252(operation, name, value);
  }

  // The value of a text option, checked against the room of its field
  // (size, or none).
  function textOption(operation, name, value, size) {
    const bytes = bytesOf(operation, name, value);
    if (size !== undefined && bytes.length > size) {
      throw new RangeError(`${operation}: ${name} is longer than its ${size} bytes`);
    }
    if (bytes.includes(0)) throw new RangeError(`${operation}: ${name} holds a zero character`);
    return bytes;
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
    for (const [name, [offset, accepted, names]] of Object.entries(BYTE_FIELDS)) {
      const value = given(name);
      if (value === undefined) continue;
      let byte;
      if (names) byte = typeof value === 'string' && Object.hasOwn(names, value) ? names[value] : undefined;
      else if (typeof value === 'boolean') byte = value ? 1 : 0;
      if (Number.isInteger(value) && value >= 0 && value <= 255) byte = value;
      if (byte === undefined) {
        const shown = typeof value === 'string' ? `'${value}'` : String(value);
        const Kind = typeof value === 'number' || (names && typeof value === 'string') ? RangeError : TypeError;
        throw new Kind(`${operation}: invalid value ${shown} for ${name} (${accepted})`);
      }
      bytes.push([offset, byte]);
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

  // Runs call(text, length, key) on the text and the key placed in memory,
  // each up to its first zero; the result's bytes, up to their zero.
  function crypt(operation, call, textName, text, key) {
    const plain = place(operation, bytesOf(operation, textName, text));
    try {
      const keyAt = place(operation, bytesOf(operation, 'the key', key));
      try {
        const length = heap().indexOf(0, plain) - plain;
        const code = call(plain, length, keyAt);
        if (code === OUT_OF_MEMORY) throw failure(operation, code, 'out of memory');
        if (code !== 0) throw failure(operation, code, CRYPT_FAILURES[code] ?? 'failed');
        const at = wasm._pellora_web_output();
        return heap().subarray(at, heap().indexOf(0, at));
      } finally {
        wasm._free(keyAt);
      }
    } finally {
      wasm._free(plain);
    }
  }

  // A string gives a string and a Uint8Array a Uint8Array, so that
  // decryptText gives back the plaintext in the type it was given in.
  function encryptText(text, key) {
    const operation = 'encryptText';
    const hex = crypt(operation, (p, n, k) => {
      const code = wasm._pellora_web_encrypt_text(p, n, k);
      return code === 1 ? OUT_OF_MEMORY : code;  // AESEncrypt's 1: out of memory
    }, 'the text', text, key);
    return text instanceof Uint8Array ? hex.slice() : latin1.decode(hex);
  }

  // The plaintext as a string (its Windows-1252 characters) for a string,
  // as a Uint8Array of its bytes for a Uint8Array.
  function decryptText(hex, key) {
    const utf8 = !(hex instanceof Uint8Array);
    const plain = crypt('decryptText', (c, n, k) => wasm._pellora_web_decrypt_text(c, n, k, utf8 ? 1 : 0),
      'the ciphertext', hex, key);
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
      if (!Number.isInteger(n) || n < -0x80000000 || n > 0x7FFFFFFF) {
        throw new RangeError(`${operation}: ${name} must be a 32-bit integer`);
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
    const text = bytesOf(operation, 'the session identifier', hex);
    if (text.length > CIPHER_TEXT_SIZE) {
      throw new RangeError(`${operation}: the session identifier is longer than ${CIPHER_TEXT_SIZE} characters`);
    }
    const server = place(operation, serverNameOf(operation, serverName));
    try {
      heap().fill(0, sessionRecord, sessionRecord + SESSION_RECORD_SIZE);
      heap().set(text, sessionRecord + 8);
      const code = wasm._DecryptSessionIdWith(server, sessionRecord);
      const numbers = sessionNumbers();
      if (code !== 0) {
        const error = failure(operation, code, 'a number could not be recovered');
        Object.assign(error, numbers);
        throw error;
      }
      return numbers;
    } finally {
      wasm._free(server);
    }
  }

  return Object.freeze({ convert, encryptText, decryptText, encryptSessionId, decryptSessionId, version });
}
