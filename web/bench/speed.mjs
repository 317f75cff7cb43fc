// The module's speed against the native library, in one run: the
// benchmarks' realistic page converted by web_native (the library built
// natively, its SSE2 form: WikiToHtmlConfigured into a kept buffer, which is
// what the module calls, and pellora::ConvertPage) and by the module as
// shipped, under the same configuration; the best of several runs of each,
// and the ratios. Also the module's size, gzipped. Prints figures; judges
// nothing.
//
//   node web/bench/speed.mjs NATIVE_PROGRAM [MODULE] [--size MIB] [--runs N]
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
const runs = option('--runs', 7);
const [nativeProgram, modulePath = new URL('../dist/pellora.mjs', import.meta.url).pathname] = args;
if (!nativeProgram) {
  console.error('usage: node web/bench/speed.mjs NATIVE_PROGRAM [MODULE] [--size MIB] [--runs N]');
  process.exit(2);
}

const dir = mkdtempSync(join(tmpdir(), 'pellora-speed-'));
try {
  const pagePath = join(dir, 'page.wiki');
  execFileSync(nativeProgram, ['page', String(mib * 1048576), pagePath]);
  const page = new Uint8Array(readFileSync(pagePath));

  const [nativeApiRate, nativeRate, nativeHtmlSize] = execFileSync(nativeProgram, ['speed', pagePath, String(runs)])
    .toString().trim().split(' ').map(Number);

  const { default: createPellora } = await import(pathToFileURL(resolve(modulePath)));
  const p = await createPellora();
  // The benchmarks' configuration (bench/corpus.cpp, BenchConfig(true)).
  const options = {
    serverName: 'wikihost', sessionId: '3F2A9C01D4E5B6A7', sessionIdInLinks: true,
    attachmentIcons: 'after', emoticons: true,
  };
  let best = 0;
  let html;
  for (let i = 0; i < runs; ++i) {
    const start = performance.now();
    html = p.convert(page, options);
    const seconds = (performance.now() - start) / 1000;
    best = Math.max(best, page.length / seconds / 1e6);
  }
  if (html.length !== nativeHtmlSize) {
    throw new Error(`the module wrote ${html.length} bytes of HTML, the native library ${nativeHtmlSize}`);
  }

  const module = readFileSync(modulePath);
  const gzipped = gzipSync(module, { level: 9 }).length;
  console.log(`realistic page: ${mib} MiB, best of ${runs} runs, ${html.length} bytes of HTML`);
  console.log(`native (SSE2), WikiToHtmlConfigured: ${nativeRate.toFixed(1)} MB/s`);
  console.log(`native (SSE2), pellora::ConvertPage:  ${nativeApiRate.toFixed(1)} MB/s`);
  console.log(`module, convert(Uint8Array):          ${best.toFixed(1)} MB/s`);
  console.log(`ratio to WikiToHtmlConfigured: ${(best / nativeRate).toFixed(2)} (target at least 0.5); ` +
    `to ConvertPage: ${(best / nativeApiRate).toFixed(2)}`);
  console.log(`module size:    ${module.length} bytes, ${gzipped} gzipped (${(gzipped / 1024).toFixed(1)} KiB; target at most 100 KB)`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
