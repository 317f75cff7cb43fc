// The editor's segments (web/editor/segments.js): after any edit, the
// segments planUpdate keeps and rescans are those of the new HTML.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { planUpdate, segmentEnds } from '../editor/segments.js';
import { TOKENS, loadModule, random } from './helpers.mjs';

const p = await loadModule();

test('an edit anywhere keeps the cuts a full scan finds', () => {
  const r = random();
  const piece = () => (r.chance(0.7) ? r.pick(TOKENS) : r.pick(['word ', 'x', '\n', '  * item\n', '|| a || b ||\n', '{{{\n', '}}}\n']));
  let changed = 0;
  for (let round = 0; round < 300; ++round) {
    let page = Array.from({ length: 20 + r.below(200) }, piece).join('');
    const options = { emoticons: r.chance(0.5), attachmentIcons: 'after' };
    let html = p.convert(page, options);
    let ends = segmentEnds(html);
    for (let edit = 0; edit < 10; ++edit) {
      const at = r.below(page.length + 1);
      const cut = r.chance(0.5) ? r.below(8) : 0;
      page = page.slice(0, at) + (r.chance(0.7) ? piece() : '') + page.slice(at + cut);
      const next = p.convert(page, options);
      const { first, kept, ends: middle, shift } = planUpdate(html, ends, next);
      const planned = [...ends.slice(0, first), ...middle, ...ends.slice(kept).map((e) => e + shift)];
      const full = segmentEnds(next);
      assert.deepEqual(planned, full, `seed ${r.seed}, round ${round}, edit ${edit}`);
      // What stays is the same text as before.
      const start = first > 0 ? ends[first - 1] : 0;
      assert.equal(next.slice(0, start), html.slice(0, start));
      const tailStart = kept > 0 ? ends[kept - 1] : 0;
      assert.equal(next.slice(tailStart + shift), html.slice(tailStart), `seed ${r.seed}, round ${round}, edit ${edit}`);
      if (kept < ends.length || first > 0) ++changed;
      [html, ends] = [next, full];
    }
  }
  assert.ok(changed > 1000, `the edits kept segments ${changed} times`);
  // A cut follows a tag and lies outside every element.
  const cases = [
    ['a<br>\r\nb<ul>\r\n<li>x</li>\r\n</ul>\r\nc', [5, 31, 34]],
    ['a<b>x\r\ny</b><br>\r\nz', [12, 16, 19]],
    ['text\r\nmore<br>', [14]],
    ['<HR><br>\r\n<H1> H</H1> <br>\r\n', [4, 8, 21, 26, 28]],
    ['x <a href="y">y</a> <img src="z" alt=":-)">, </b>w', [19, 43, 49, 50]],
  ];
  for (const [html, expected] of cases) assert.deepEqual(segmentEnds(html), expected, JSON.stringify(html));
});
