// Makes dist/pellora.mjs: emscripten's MODULARIZE loader inside a function
// that gives it what Node's ES modules lack (__dirname), the .wasm as
// base64 (so no request for it is made and nothing but the module itself
// has to be allowed by a page's content security policy), the library's
// version (VERSION, from the CMake project the .wasm was built in), then the
// module text of web/src/module.mjs.
//
//   node web/src/assemble.mjs LOADER.js MODULE.wasm VERSION OUT.mjs
import { readFileSync, writeFileSync } from 'node:fs';

const [loaderPath, wasmPath, version, outPath] = process.argv.slice(2);
if (!/^\d+\.\d+\.\d+$/.test(version ?? '')) throw new Error(`not a version of three numbers: ${version}`);
const loader = readFileSync(loaderPath, 'utf8');
const wasm = readFileSync(wasmPath);
const api = readFileSync(new URL('./module.mjs', import.meta.url), 'utf8');

const text = `// Pellora ${version}: wiki markup to HTML, AES-128 text encryption and
// session identifiers, compiled to WebAssembly. Built by web/build.sh.
//
//   import createPellora from 'pellora';
//   const p = await createPellora();
//   p.convert('**bold**', { emoticons: true });

const WASM_BASE64 = '${wasm.toString('base64')}';
const VERSION = '${version}';

const createPelloraWasm = ((__dirname) => {
${loader}
return createPelloraWasm;
})('');

${api}`;
writeFileSync(outPath, text);
