#!/usr/bin/env bash
# The npm package as a user gets it: npm pack (its prepack script runs
# web/build.sh), npm install of the tarball into a fresh folder, an import
# there from Node, and a TypeScript program type-checked against the
# package's declarations (Debian's tsc, when installed).
set -euo pipefail
web=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$web" && npm pack --silent --pack-destination "$work" >/dev/null)
tarball=$(ls "$work"/pellora-*.tgz)
echo "packed $(basename "$tarball"): $(tar -tzf "$tarball" | sort | tr '\n' ' ')"
mkdir "$work/app"
cd "$work/app"
npm init -y >/dev/null
npm install --no-audit --no-fund --silent "$tarball"
test -f node_modules/pellora/pellora.d.ts
cmp node_modules/pellora/LICENSE "$web/../LICENSE"
node --input-type=module -e "
import createPellora, { PelloraError, version } from 'pellora';
import { createRequire } from 'node:module';
const p = await createPellora();
const html = p.convert('**Hello** :-) ', { emoticons: true });
if (!html.startsWith('<b>Hello</b><img src=\"images/emoticon-smile.gif\"')) throw new Error(html);
const installed = createRequire(import.meta.url)('pellora/package.json').version;
if (version !== installed || p.version !== version) throw new Error('version ' + version + ', package ' + installed);
try { p.decryptText('zz', 'k'); throw new Error('no error'); } catch (e) { if (!(e instanceof PelloraError)) throw e; }
console.log('installed in a fresh folder and imported: ' + JSON.stringify(html) + ', version ' + version);
"

if command -v tsc >/dev/null; then
  cat >app.ts <<'TS'
import createPellora, { ConvertOptions, PelloraError, version } from 'pellora';
const p = await createPellora();
const options: ConvertOptions = { emoticons: true, attachmentIcons: 'after', serverName: 'wikihost' };
const raw: ConvertOptions = { emoticons: 2, attachmentIcons: 255, cellClass: new Uint8Array([65]) };
const text: string = p.convert('**a**', options);
const bytes: Uint8Array = p.convert(new Uint8Array([42, 42, 98, 42, 42]), raw);
const either: string | Uint8Array = p.convert(Math.random() < 2 ? 'a' : new Uint8Array(1));
const hex: string = p.encryptText('secret', new Uint8Array([1, 2]));
const plain: string = p.decryptText(hex, 'key');
const plainBytes: Uint8Array = p.decryptText(p.encryptText(new Uint8Array([1]), 'key'), 'key');
const { first, second } = p.decryptSessionId(p.encryptSessionId(1, 2, 'wikihost'), 'wikihost');
const switches: ConvertOptions = { emoticons: 'on', sessionIdInLinks: '1', reservedFlag: false };
try { p.decryptText('zz', 'k'); } catch (e) { if (e instanceof PelloraError) console.log(e.code, e.reason, e.operation); }
const v: string = version;
console.log(text, bytes, either, plain, plainBytes, first + second, v, p.version, switches);
TS
  cat >tsconfig.json <<'JSON'
{ "compilerOptions": { "strict": true, "noEmit": true, "module": "nodenext", "moduleResolution": "nodenext",
  "target": "es2022", "lib": ["es2022", "dom"], "skipLibCheck": false }, "files": ["app.ts"] }
JSON
  node -e "const f='package.json', p=require('./'+f); p.type='module'; require('fs').writeFileSync(f, JSON.stringify(p))"
  tsc -p .
  echo "a TypeScript program type-checks against pellora.d.ts (tsc $(tsc --version | cut -d' ' -f2))"
fi
