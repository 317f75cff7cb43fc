// The module's own memcpy, memmove, memset, memchr and strlen
// (web/src/simd_string.c) against byte-at-a-time references, in the check
// program web/build.sh --test builds beside the low-memory module.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { ROOT } from './helpers.mjs';

test('the string functions agree with their references', () => {
  const check = process.env.PELLORA_WEB_STRING_CHECK ?? join(ROOT, 'build-web/lowmem/simd_string_check.js');
  assert.ok(existsSync(check), `${check} is missing: bash web/build.sh --test`);
  const run = spawnSync(process.execPath, [check], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  assert.match(run.stdout, /agree with the references/);
});
