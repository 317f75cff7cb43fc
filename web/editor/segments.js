// Where the editor's preview may be cut, and which part of it an edit
// changed.
//
// The converter writes HTML a line at a time, each line ending in CR LF. A
// line end outside every element and right after a tag cuts the HTML into
// segments that parse on their own into exactly the nodes they give inside
// the whole (no text node runs across such a cut). A segment is given by
// the offset where it ends; the next one begins there, with the CR LF.

const VOID = new Set(['br', 'img', 'hr', 'BR', 'IMG', 'HR']);
const TAG_OR_LINE_END = /<(\/?)([A-Za-z][A-Za-z0-9]*)|\r\n/g;

// The cuts of html from offset start (a cut, or 0) on, in order, stopping
// early when stop(offset) says so; the last segment ends at html.length.
// Returns the ends and whether stop ended the scan.
function scan(html, start, stop) {
  const ends = [];
  let depth = 0;
  TAG_OR_LINE_END.lastIndex = start;
  for (let match; (match = TAG_OR_LINE_END.exec(html)) !== null;) {
    const name = match[2];
    if (name !== undefined) {
      if (!VOID.has(name)) depth = match[1] ? Math.max(0, depth - 1) : depth + 1;
      continue;
    }
    const at = match.index;
    if (depth !== 0 || at === start || html.charCodeAt(at - 1) !== 0x3E /* > */) continue;
    ends.push(at);
    if (stop(at)) return { ends, stopped: true };
  }
  if (ends.length === 0 || ends[ends.length - 1] !== html.length) ends.push(html.length);
  return { ends, stopped: false };
}

// The ends of every segment of html.
export function segmentEnds(html) {
  return scan(html, 0, () => false).ends;
}

// How the segments of before (ending at beforeEnds) become those of after:
// the segments before index first and from index kept on stay (those kept
// at the end move by after.length - before.length), and the ones in
// between are replaced by segments ending at ends. Only the part of after
// from the first segment that the edit touched to the first cut in the
// unchanged tail that before also had is scanned.
export function planUpdate(before, beforeEnds, after) {
  const limit = Math.min(before.length, after.length);
  let prefix = 0;
  while (prefix < limit && before.charCodeAt(prefix) === after.charCodeAt(prefix)) ++prefix;
  let suffix = 0;
  while (suffix < limit - prefix &&
         before.charCodeAt(before.length - 1 - suffix) === after.charCodeAt(after.length - 1 - suffix)) {
    ++suffix;
  }
  // A cut stays where the tag before it and its CR LF are unchanged.
  let first = 0;
  while (first < beforeEnds.length && beforeEnds[first] + 2 <= prefix) ++first;
  const start = first > 0 ? beforeEnds[first - 1] : 0;
  // A cut in after whose tag lies in the unchanged tail, where before had a
  // cut too, ends the change: from there on the two are the same.
  const shift = after.length - before.length;
  const tail = after.length - suffix;
  let next = first;
  let kept = beforeEnds.length;
  const { ends } = scan(after, start, (at) => {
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
