// Pellora compiled to WebAssembly: wiki markup to HTML, AES-128 text
// encryption and session identifiers, byte for byte as the native library.

/** The converter's configuration by name; what is left out keeps the library's default. */
export interface ConvertOptions {
  /** The own server: session identifiers on links, "[/path]" links. At most 80 Windows-1252 characters; default "localhost". */
  serverName?: string;
  /** Put in front of every icon and emoticon image name. At most 120 Windows-1252 characters; default "images/". */
  iconPath?: string;
  /** Appended to links to the own server after "&SessionID=". At most 120 Windows-1252 characters; default empty. */
  sessionId?: string;
  /** Class of every table cell, written unescaped. Windows-1252 characters; default empty. */
  cellClass?: string;
  /** Bracketed links to the own server carry the session identifier too. Default false. */
  sessionIdInLinks?: boolean;
  /** Emoticon codes become images. Default false. */
  emoticons?: boolean;
  /** Where bracketed links show the icon of their file type. Default 'none'. */
  attachmentIcons?: 'none' | 'after' | 'before';
  /** Links become underlined text without anchors. Default false. */
  underlineLinks?: boolean;
}

/** A failing result code of the library; `code` is the code (-1: out of memory). */
export interface PelloraError extends Error {
  code: number;
}

export interface SessionNumbers {
  first: number;
  second: number;
}

export interface Pellora {
  /**
   * Converts a page to an HTML fragment. Windows-1252 bytes give the HTML's
   * Windows-1252 bytes, as WikiToHtmlSized writes them; a string gives a
   * string, converted as `pellora wiki --encoding utf-8` does (characters
   * Windows-1252 lacks become numeric references, a byte order mark is
   * dropped). The page ends at its first zero. Throws a TypeError for a
   * string with a lone surrogate (naming its offset), a RangeError for an
   * option value that is too long or holds a character Windows-1252 lacks,
   * and a PelloraError when memory runs out.
   */
  convert(page: Uint8Array, options?: ConvertOptions): Uint8Array;
  convert(page: string, options?: ConvertOptions): string;
  convert(page: string | Uint8Array, options?: ConvertOptions): string | Uint8Array;

  /** AESEncrypt: the hexadecimal ciphertext. Text and key end at their first zero; strings are Windows-1252 characters. Throws a PelloraError (code 7) for an empty text. */
  encryptText(text: string | Uint8Array, key: string | Uint8Array): string;
  /** AESDecrypt: the plaintext bytes. Throws a PelloraError with code 1, 7 or 8 as AESDecrypt returns them. */
  decryptText(hex: string | Uint8Array, key: string | Uint8Array): Uint8Array;

  /** EncryptSessionIdWith: the session identifier of two 32-bit integers under the server name (default "localhost"). */
  encryptSessionId(first: number, second: number, serverName?: string): string;
  /** DecryptSessionIdWith: the two numbers. Throws a PelloraError (code 1, with `first` and `second`, -1 for the one missing) when a number cannot be recovered. */
  decryptSessionId(hex: string | Uint8Array, serverName?: string): SessionNumbers;
}

/** Loads a new instance; each has its own memory, and calls on it are independent of each other. */
export default function createPellora(): Promise<Pellora>;
