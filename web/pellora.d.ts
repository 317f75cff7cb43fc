// Pellora compiled to WebAssembly: wiki markup to HTML, AES-128 text
// encryption and session identifiers, byte for byte as the native library.

/**
 * A text option: a string of Windows-1252 characters, or a Uint8Array of
 * Windows-1252 bytes taken as they are. A zero character is refused.
 */
export type TextOption = string | Uint8Array;

/**
 * A one-byte switch of the configuration record: true or 'on' (1) turns it
 * on, false or 'off' (0) off; any number 0-255, or its decimal digits, is
 * stored as it is, as `pellora wiki --emoticons=N` takes it (only 1 turns it
 * on).
 */
export type ByteOption = boolean | 'on' | 'off' | number | string;

/**
 * The converter's configuration, under the names of `pellora wiki`'s
 * options in camelCase (`attachmentIcons` for `--attachment-icons`) with the
 * same values. What is left out, or undefined, keeps the library's default;
 * only the object's own properties are read. A value out of range throws a
 * RangeError and one of the wrong type a TypeError, each naming the option.
 */
export interface ConvertOptions {
  /** The own server: session identifiers on links, "[/path]" links. At most 80 bytes; default "localhost". */
  serverName?: TextOption;
  /** Put in front of every icon and emoticon image name. At most 120 bytes; default "images/". */
  iconPath?: TextOption;
  /** Carried in the record only. At most 120 bytes; default "images/". */
  spareIconPath?: TextOption;
  /** Appended to links to the own server after "&SessionID=". At most 120 bytes; default empty. */
  sessionId?: TextOption;
  /** Carried in the record only. At most 120 bytes; default "http://localhost/". */
  baseUrl?: TextOption;
  /** Carried in the record only. At most 80 bytes; default "wiki". */
  wikiName?: TextOption;
  /** Carried in the record only. Default false (0). */
  reservedFlag?: ByteOption;
  /** Bracketed links to the own server carry the session identifier too (1 only). Default false (0). */
  sessionIdInLinks?: ByteOption;
  /** Emoticon codes become images (1 only). Default false (0). */
  emoticons?: ByteOption;
  /** Where bracketed links show the icon of their file type: 'none' (0), 'after' (1), 'before' (2), or a number 0-255 (or its digits). Default 'none'. */
  attachmentIcons?: 'none' | 'after' | 'before' | number | string;
  /** Class of every table cell, written unescaped. Default empty. */
  cellClass?: TextOption;
  /** Links become underlined text without anchors. Default false. */
  underlineLinks?: boolean;
}

/**
 * A failing result code of the library. `code` is the code the library's
 * function returned (-1: out of memory), `reason` says why in the words of
 * the pellora program's messages ("not hexadecimal"), `operation` names the
 * function of the module that failed; the message is "OPERATION failed with
 * code CODE: REASON". Mistakes the library never sees (an option out of
 * range, a character Windows-1252 lacks) are RangeErrors and TypeErrors.
 */
export class PelloraError extends Error {
  constructor(operation: string, code: number, reason: string, numbers?: SessionNumbers);
  readonly name: 'PelloraError';
  readonly operation: string;
  readonly code: number;
  readonly reason: string;
  /** decryptSessionId only: the numbers recovered, -1 for each one missing. */
  readonly first?: number;
  readonly second?: number;
}

/** The release version, as `pellora --version` and every other Pellora package of this release give it. */
export const version: string;

export interface SessionNumbers {
  first: number;
  second: number;
}

export interface Pellora {
  /**
   * Converts a page to an HTML fragment. Windows-1252 bytes give the HTML's
   * Windows-1252 bytes, as WikiToHtmlSized writes them; a string gives a
   * string, converted as `pellora wiki --encoding utf-8` does: through
   * Windows-1252 with the library's mapping, characters it lacks as numeric
   * references ("Ω" becomes "&#937;"), a byte order mark dropped. The page
   * ends at its first zero. Throws a TypeError for a string with a lone
   * surrogate (naming its offset) and a PelloraError when memory runs out.
   */
  convert(page: Uint8Array, options?: ConvertOptions): Uint8Array;
  convert(page: string, options?: ConvertOptions): string;
  convert(page: string | Uint8Array, options?: ConvertOptions): string | Uint8Array;

  /**
   * AESEncrypt: the hexadecimal ciphertext, as a string for a string and as
   * a Uint8Array of its characters for a Uint8Array, so that decryptText
   * gives the plaintext back in the type it went in. A string must be Windows-1252 characters (a RangeError
   * otherwise: a numeric reference means nothing inside a ciphertext), and
   * a text holding a zero is refused (RangeError), as decryption would end
   * there. The key ends at its first zero. Throws a PelloraError (code 7)
   * for an empty text.
   */
  encryptText(text: string, key: string | Uint8Array): string;
  encryptText(text: Uint8Array, key: string | Uint8Array): Uint8Array;
  encryptText(text: string | Uint8Array, key: string | Uint8Array): string | Uint8Array;
  /**
   * AESDecrypt: the plaintext up to its first zero, as a string of its
   * Windows-1252 characters for a string, as its bytes for a Uint8Array.
   * Throws a PelloraError with code 1, 7 or 8 as AESDecrypt returns them (a
   * character that is no hexadecimal digit, of any kind, is code 8).
   */
  decryptText(hex: string, key: string | Uint8Array): string;
  decryptText(hex: Uint8Array, key: string | Uint8Array): Uint8Array;
  decryptText(hex: string | Uint8Array, key: string | Uint8Array): string | Uint8Array;

  /** EncryptSessionIdWith: the session identifier of two 32-bit integers under the server name (default "localhost"). A RangeError for any other number, a TypeError for what is no number. */
  encryptSessionId(first: number, second: number, serverName?: TextOption): string;
  /** DecryptSessionIdWith: the two numbers. Throws a PelloraError (code 1, with `first` and `second`, -1 for the one missing) when a number cannot be recovered. */
  decryptSessionId(hex: string | Uint8Array, serverName?: TextOption): SessionNumbers;

  /** The release version, as the `version` export. */
  readonly version: string;
}

/** Loads a new instance; each has its own memory, and calls on it are independent of each other. */
export default function createPellora(): Promise<Pellora>;
