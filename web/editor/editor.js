// The live editor: the page converted by the WebAssembly module on every
// input event, with no debouncing, and shown as a preview and as HTML.
import createPellora from '../dist/pellora.mjs';
import { planUpdate } from './segments.js';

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

// The preview's HTML, where its segments end (see segments.js) and the
// nodes of each: an update parses and replaces only the segments an edit
// changed, so typing in one paragraph, list or table parses that one again,
// not the page.
let shownHtml = '';
let shownEnds = [];
let shownNodes = [];

// Parsed in an inert document (one without a browsing context: nothing in
// it runs or loads), kept for the page's life: the nodes of each piece of
// HTML, or null when the parser did not keep them apart. Parsing into the
// body of one kept document costs a quarter of what a new DOMParser
// document for every input event does (0.08 against 0.3 ms a segment).
const inert = document.implementation.createHTMLDocument('');
function parsePieces(pieces) {
  // An empty comment between pieces; the converter writes no comments.
  inert.body.innerHTML = pieces.join('<!---->');
  const groups = [[]];
  for (const node of [...inert.body.childNodes]) {
    if (node.nodeType === Node.COMMENT_NODE && node.data === '') groups.push([]);
    else groups.at(-1).push(node);
  }
  return groups.length === pieces.length ? groups : null;
}

// Puts HTML into the preview. Its nodes come from the inert document (or,
// when the segments could not be parsed apart, from DOMParser) and are
// moved into the page; scripts parsed there are never run, and the page's
// content security policy allows only its own scripts, so no event handler
// or javascript: address that HTML carried would run in the page either.
export function showPreview(html) {
  const { first, kept, ends, shift } = planUpdate(shownHtml, shownEnds, html);
  let from = first > 0 ? shownEnds[first - 1] : 0;
  const pieces = ends.map((end) => html.slice(from, (from = end)));
  const groups = parsePieces(pieces);
  if (!groups) {
    const nodes = [...parser.parseFromString(`<!DOCTYPE html><body>${html}`, 'text/html').body.childNodes];
    preview.replaceChildren(...nodes);
    [shownHtml, shownEnds, shownNodes] = [html, [html.length], [nodes]];
    return;
  }
  let before = null;
  for (let i = kept; i < shownNodes.length && !before; ++i) before = shownNodes[i][0] ?? null;
  for (let i = first; i < kept; ++i) {
    for (const node of shownNodes[i]) node.remove();
  }
  const fragment = document.createDocumentFragment();
  for (const nodes of groups) fragment.append(...nodes);
  preview.insertBefore(fragment, before);
  shownEnds = [...shownEnds.slice(0, first), ...ends, ...shownEnds.slice(kept).map((end) => end + shift)];
  shownNodes.splice(first, kept - first, ...groups);
  shownHtml = html;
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
  showHtml();
}

// The HTML tab's text, set only while the tab is shown (and when it is
// selected): 40 KB of text put into a hidden element on every input event
// would cost the page's thread for nothing.
let htmlViewText = '';
function showHtml() {
  if (htmlView.hidden || htmlViewText === shownHtml) return;
  htmlView.textContent = htmlViewText = shownHtml;
}

function selectTab(tab) {
  for (const button of document.querySelectorAll('[role="tab"]')) {
    const selected = button === tab;
    button.setAttribute('aria-selected', String(selected));
    $(button.getAttribute('aria-controls')).hidden = !selected;
  }
  showHtml();
}

source.addEventListener('input', update);
$('settings').addEventListener('input', update);
$('settings').addEventListener('submit', (event) => event.preventDefault());
for (const tab of document.querySelectorAll('[role="tab"]')) {
  tab.addEventListener('click', () => selectTab(tab));
}
update();
document.documentElement.dataset.ready = 'true';
