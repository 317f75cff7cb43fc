// Loaded by web/editor/check_editor.py as a module worker: the module works
// off the page's thread too. Converts what it is sent and posts the HTML.
import createPellora from '../dist/pellora.mjs';

const pellora = await createPellora();
self.onmessage = ({ data }) => self.postMessage(pellora.convert(data.page, data.options));
self.postMessage('ready');
