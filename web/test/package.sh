#!/usr/bin/env bash
# The npm package as a user gets it: npm pack (its prepack script runs
# web/build.sh), npm install of the tarball into a fresh folder, and an
# import there from Node, TypeScript's declarations included in the package.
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
node --input-type=module -e "
import createPellora from 'pellora';
const p = await createPellora();
const html = p.convert('**Hello** :-) ', { emoticons: true });
if (!html.startsWith('<b>Hello</b><img src=\"images/emoticon-smile.gif\"')) throw new Error(html);
console.log('installed in a fresh folder and imported: ' + JSON.stringify(html));
"
