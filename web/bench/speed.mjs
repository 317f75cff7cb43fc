// The module's speed against the native library, in one run: the
// benchmarks' realistic page converted by web_native (the library built
// natively, its SSE2 form: WikiToHtmlConfigured into a kept buffer, which is
// what the module calls, and pellora::ConvertPage) and by the module as
// shipped, under the same configuration; the best of several runs of each,
// and the ratios. Also the module's size, gzipped. Prints figures; judges
// nothing.
//
//   node web/bench/speed.mjs NATIVE_PROGRAM [MODULE] [--size MIB] [--runs ROUNDS]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [, value] = args.splice(at, 2);
  return Number(value);
};
const mib = option('--size', 16);
const runs = option('--runs', 5);  // rounds
const [nativeProgram, modulePath = new URL('../dist/pellora.mjs', import.meta.url).pathname] = args;
if (!nativeProgram) {
  console.error('usage: node web/bench/speed.mjs NATIVE_PROGRAM [MODULE] [--size MIB] [--runs ROUNDS]');
  process.exit(2);
}

const dir = mkdtempSync(join(tmpdir(), 'pellora-speed-'));
try {
  const pagePath = join(dir, 'page.wiki');
  execFileSync(nativeProgram, ['page', String(mib * 1048576), pagePath]);
  const page = new Uint8Array(readFileSync(pagePath));

  const { default: createPellora } = await import(pathToFileURL(resolve(modulePath)));
  const p = await createPellora();
  // The benchmarks' configuration (bench/corpus.cpp, BenchConfig(true)).
  const options = {
    serverName: 'wikihost', sessionId: '3F2A9C01D4E5B6A7', sessionIdInLinks: true,
    attachmentIcons: 'after', emoticons: true,
  };
  // Rounds of three runs of each, native and module in turn, so that a
  // change in the machine's load reaches both alike.
  let best = 0;
  let nativeRate = 0;
  let nativeApiRate = 0;
  let nativeHtmlSize;
  let html;
  for (let round = 0; round < runs; ++round) {
    const [api, entry, size] = execFileSync(nativeProgram, ['speed', pagePath, '3'])
      .toString().trim().split(' ').map(Number);
    nativeApiRate = Math.max(nativeApiRate, api);
    nativeRate = Math.max(nativeRate, entry);
    nativeHtmlSize = size;
    for (let i = 0; i < 3; ++i) {
      const start = performance.now();
      html = p.convert(page, options);
      const seconds = (performance.now() - start) / 1000;
      best = Math.max(best, page.length / seconds / 1e6);
    }
  }
  if (html.length !== nativeHtmlSize) {
    throw new Error(`the module wrote ${html.length} bytes of HTML, the native library ${nativeHtmlSize}`);
  }

  // The string form, for comparison: the same page as text (its bytes are
  // ASCII and Windows-1252, read here as Latin-1, close enough for a rate).
  const text = new TextDecoder('latin1').decode(page);
  let bestText = 0;
  for (let i = 0; i < 3; ++i) {
    const start = performance.now();
    p.convert(text, options);
    bestText = Math.max(bestText, page.length / ((performance.now() - start) / 1000) / 1e6);
  }

  const module = readFileSync(modulePath);
  const gzipped = gzipSync(module, { level: 9 }).length;
  console.log(`realistic page: ${mib} MiB, best of ${3 * runs} runs of each, ${html.length} bytes of HTML`);
  console.log(`native (SSE2), WikiToHtmlConfigured: ${nativeRate.toFixed(1)} MB/s`);
  console.log(`native (SSE2), pellora::ConvertPage:  ${nativeApiRate.toFixed(1)} MB/s`);
  console.log(`module, convert(Uint8Array):          ${best.toFixed(1)} MB/s`);
  console.log(`module, convert(string):              ${bestText.toFixed(1)} MB/s (UTF-8 both ways, not a target)`);
  console.log(`ratio to WikiToHtmlConfigured: ${(best / nativeRate).toFixed(2)} (target at least 0.5); ` +
    `to ConvertPage: ${(best / nativeApiRate).toFixed(2)}`);
  console.log(`module size:    ${module.length} bytes, ${gzipped} gzipped (${(gzipped / 1024).toFixed(1)} KiB; target at most 100 KB)`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
