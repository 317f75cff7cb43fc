// The live editor: the page converted by the WebAssembly module on every
// input event, with no debouncing, and shown as a preview and as HTML.
import createPellora from '../dist/pellora.mjs';

const $ = (id) => document.getElementById(id);
const source = $('source');
const preview = $('preview');
const htmlView = $('html');
const status = $('status');
const parser = new DOMParser();

// For each input event on the page's source, the last 1000: milliseconds
// from the event (its timeStamp) and from the moment the page's handler
// starts to the preview replaced (before layout and paint).
export const latencies = [];

const pellora = await createPellora();

function options() {
  return {
    emoticons: $('emoticons').checked,
    attachmentIcons: $('attachment-icons').value,
    serverName: $('server-name').value,
    sessionId: $('session-id').value,
    sessionIdInLinks: $('session-id-in-links').checked,
    iconPath: '../icons/',
  };
}

// The converter writes HTML a line at a time, each line ending in CR LF. A
// line end outside every element and right after a tag cuts the HTML into
// segments that parse on their own into exactly the nodes they give inside
// the whole (no text node runs across such a cut). The preview keeps the
// segments it shows with their nodes, and an update parses and replaces
// only the run of segments that changed: typing in one paragraph, list or
// table parses that one again, not the page.
const VOID = new Set(['br', 'img', 'hr', 'BR', 'IMG', 'HR']);
const TAG_OR_LINE_END = /<(\/?)([A-Za-z][A-Za-z0-9]*)|\r\n/g;

export function segmentsOf(html) {
  const segments = [];
  let depth = 0;
  let start = 0;
  for (const match of html.matchAll(TAG_OR_LINE_END)) {
    const name = match[2];
    if (name !== undefined) {
      if (!VOID.has(name)) depth = match[1] ? Math.max(0, depth - 1) : depth + 1;
    } else if (depth === 0 && html.charCodeAt(match.index - 1) === 0x3E /* > */) {
      segments.push(html.slice(start, match.index));
      start = match.index;
    }
  }
  if (start < html.length || segments.length === 0) segments.push(html.slice(start));
  return segments;
}

// The segments shown: their HTML and their nodes in the preview.
let shown = [];

// Parsed with DOMParser, in a document where nothing runs: the nodes of
// each segment, or null when the parser did not keep them apart.
function parseSegments(segments) {
  // An empty comment between segments; the converter writes no comments.
  const parsed = parser.parseFromString(`<!DOCTYPE html><body>${segments.join('<!---->')}`, 'text/html');
  const groups = [[]];
  for (const node of [...parsed.body.childNodes]) {
    if (node.nodeType === Node.COMMENT_NODE && node.data === '') groups.push([]);
    else groups.at(-1).push(node);
  }
  return groups.length === segments.length ? groups : null;
}

// Puts HTML into the preview. Its nodes come from DOMParser and are moved
// into the page; the page's content security policy allows only its own
// scripts, so no event handler or javascript: address that HTML carried
// would run there either.
export function showPreview(html) {
  const next = segmentsOf(html);
  let head = 0;
  while (head < next.length && head < shown.length && next[head] === shown[head].html) ++head;
  let tail = 0;
  while (tail < next.length - head && tail < shown.length - head &&
         next[next.length - 1 - tail] === shown[shown.length - 1 - tail].html) ++tail;
  const added = next.slice(head, next.length - tail);
  const groups = parseSegments(added);
  if (!groups) {
    const nodes = [...parser.parseFromString(`<!DOCTYPE html><body>${html}`, 'text/html').body.childNodes];
    shown = [{ html, nodes }];
    preview.replaceChildren(...nodes);
    return;
  }
  const before = tail > 0 ? shown[shown.length - tail].nodes[0] : null;
  for (const segment of shown.slice(head, shown.length - tail)) {
    for (const node of segment.nodes) node.remove();
  }
  const fragment = document.createDocumentFragment();
  for (const nodes of groups) fragment.append(...nodes);
  preview.insertBefore(fragment, before);
  shown.splice(head, shown.length - head - tail, ...added.map((h, i) => ({ html: h, nodes: groups[i] })));
}

function update(event) {
  const start = performance.now();
  let html;
  try {
    html = pellora.convert(source.value, options());
  } catch (error) {
    status.textContent = error.message;  // a setting the library cannot hold
    return;
  }
  status.textContent = '';
  showPreview(html);
  if (event?.target === source) {
    const now = performance.now();
    latencies.push({ fromEvent: now - event.timeStamp, inHandler: now - start });
    if (latencies.length > 1000) latencies.shift();
  }
  htmlView.textContent = html;
}

function selectTab(tab) {
  for (const button of document.querySelectorAll('[role="tab"]')) {
    const selected = button === tab;
    button.setAttribute('aria-selected', String(selected));
    $(button.getAttribute('aria-controls')).hidden = !selected;
  }
}

source.addEventListener('input', update);
$('settings').addEventListener('input', update);
$('settings').addEventListener('submit', (event) => event.preventDefault());
for (const tab of document.querySelectorAll('[role="tab"]')) {
  tab.addEventListener('click', () => selectTab(tab));
}
update();
document.documentElement.dataset.ready = 'true';
