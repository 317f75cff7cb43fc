// Where the editor's preview may be cut, and which part of it an edit
// changed.
//
// Right after a tag that leaves no element open, the HTML cuts into
// segments that parse on their own into exactly the nodes they give inside
// the whole: what comes before the cut is complete, and no text node runs
// across it (the converter writes every > of text and attribute values as
// &gt;, so a > ends a tag). A segment is given by the offset where it ends;
// the next one begins there. Cutting after every such tag, not only at line
// ends, keeps segments small inside long lines: typing at the end of a line
// full of links and emoticons parses the last words again, not the line.

const VOID = new Set(['br', 'img', 'hr', 'BR', 'IMG', 'HR']);
const TAG = /<(\/?)([A-Za-z][A-Za-z0-9]*)/g;

// The cuts of html from offset start (a cut, or 0) on, in order, stopping
// early when stop(offset) says so; the last segment ends at html.length.
// Returns the ends.
function scan(html, start, stop) {
  const ends = [];
  let depth = 0;
  TAG.lastIndex = start;
  for (let match; (match = TAG.exec(html)) !== null;) {
    if (VOID.has(match[2])) {
      if (depth !== 0) continue;
    } else if (match[1]) {
      if (depth > 0 && --depth !== 0) continue;
    } else {
      ++depth;
      continue;
    }
    const close = html.indexOf('>', TAG.lastIndex);
    if (close < 0) break;
    const at = close + 1;
    TAG.lastIndex = at;
    if (at === html.length) break;
    ends.push(at);
    if (stop(at)) return ends;
  }
  ends.push(html.length);
  return ends;
}

// The ends of every segment of html.
export function segmentEnds(html) {
  return scan(html, 0, () => false);
}

// The length of the longest common prefix of a and b, compared a block at
// a time (one comparison of two slices is far faster than as many
// charCodeAt calls), then a character at a time.
function commonPrefix(a, b) {
  const limit = Math.min(a.length, b.length);
  let n = 0;
  for (let step = 4096; step >= 8; step >>= 3) {
    while (n + step <= limit && a.slice(n, n + step) === b.slice(n, n + step)) n += step;
  }
  while (n < limit && a.charCodeAt(n) === b.charCodeAt(n)) ++n;
  return n;
}

// The length of the longest common suffix of a and b, at most limit.
function commonSuffix(a, b, limit) {
  let n = 0;
  for (let step = 4096; step >= 8; step >>= 3) {
    while (n + step <= limit &&
           a.slice(a.length - n - step, a.length - n) === b.slice(b.length - n - step, b.length - n)) {
      n += step;
    }
  }
  while (n < limit && a.charCodeAt(a.length - 1 - n) === b.charCodeAt(b.length - 1 - n)) ++n;
  return n;
}

// How the segments of before (ending at beforeEnds) become those of after:
// the segments before index first and from index kept on stay (those kept
// at the end move by after.length - before.length), and the ones in
// between are replaced by segments ending at ends. Only the part of after
// from the first segment that the edit touched to the first cut in the
// unchanged tail that before also had is scanned.
export function planUpdate(before, beforeEnds, after) {
  const prefix = commonPrefix(before, after);
  const suffix = commonSuffix(before, after, Math.min(before.length, after.length) - prefix);
  // A cut stays where the text before it is unchanged; the end of the last
  // segment is no cut.
  let low = 0;
  let high = beforeEnds.length - 1;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (beforeEnds[middle] <= prefix) low = middle + 1;
    else high = middle;
  }
  const first = low;
  const start = first > 0 ? beforeEnds[first - 1] : 0;
  // A cut in after whose tag lies in the unchanged tail, where before had a
  // cut too, ends the change: from there on the two are the same.
  const shift = after.length - before.length;
  const tail = after.length - suffix;
  let next = first;
  let kept = beforeEnds.length;
  const ends = scan(after, start, (at) => {
    if (at - 1 < tail) return false;
    while (next < beforeEnds.length && beforeEnds[next] < at - shift) ++next;
    if (next < beforeEnds.length - 1 && beforeEnds[next] === at - shift) {
      kept = next + 1;
      return true;
    }
    return false;
  });
  return { first, kept, ends, shift };
}
