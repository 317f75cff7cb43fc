// The module built with at most 32 MiB (build-web/lowmem, from
// web/build.sh --test): a page whose HTML does not fit is an error, not an
// abort, and the instance goes on working.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { ROOT, loadModule } from './helpers.mjs';

test('running out of memory throws and leaves the instance usable', async () => {
  const p = await loadModule(process.env.PELLORA_WEB_LOWMEM_MODULE ?? join(ROOT, 'build-web/lowmem/pellora.mjs'));
  const small = p.convert('**a** :-)', { emoticons: true });
  // 2 MiB of emoticons make about 40 MiB of HTML.
  const page = ' :-) '.repeat(400000);
  for (const form of [page, new TextEncoder().encode(page)]) {
    assert.throws(() => p.convert(form, { emoticons: true }), (e) => {
      assert.ok(!(e instanceof WebAssembly.RuntimeError), `an abort: ${e}`);
      assert.equal(e.name, 'PelloraError');
      assert.equal(e.code, -1);
      assert.match(e.message, /out of memory/);
      return true;
    });
    assert.equal(p.convert('**a** :-)', { emoticons: true }), small);
  }
  // Without emoticons the same page fits.
  assert.ok(p.convert(page).length > page.length);
});
