// The browser module's surface of the table of shared cases (README.md).
//
//   node tests/surfaces/js_runner.mjs [pellora.mjs] [cases.json]
//
// Runs every case through the module as a user calls it: convert(page,
// options) with the table's option names in camelCase (attachment_icons is
// attachmentIcons), encryptText / decryptText and the session functions with
// their server name. A refused option must throw a RangeError or TypeError
// whose message names the option (camelCase) and holds the reason; a
// failure code must throw the module's PelloraError with the case's code,
// its reason in the message and, for a session identifier, the numbers
// recovered; a refused argument a RangeError with the reason. Prints one
// line per failure and 'N passed, N failed'; exit status 1 on a failure or
// when no case passed.
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [modulePath = join(here, '../../web/dist/pellora.mjs'), casesPath = join(here, 'cases.json')] =
  process.argv.slice(2);
const table = JSON.parse(readFileSync(casesPath, 'utf8'));
if (table.format !== 1) {
  console.error(`js_runner: ${casesPath} is not of format 1`);
  process.exit(2);
}
const { default: createPellora, PelloraError } = await import(pathToFileURL(resolve(modulePath)));
const p = await createPellora();

const camel = (name) => name.replace(/_([a-z])/g, (_, c) => c.toUpperCase());
const optionsOf = (options = {}) =>
  Object.fromEntries(Object.entries(options).map(([name, value]) => [camel(name), value]));
const show = (value) => JSON.stringify(value);

let passed = 0;
let failed = 0;
function report(ok, what, detail = '') {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    console.log(`FAIL ${what}${detail ? `: ${detail}` : ''}`);
  }
}
// Runs call, reporting what it threw instead of stopping.
function attempt(what, call) {
  try {
    return [true, call()];
  } catch (error) {
    return [false, error];
  }
}

// The call a case of the error and refusal sections names, on its
// arguments; undefined for an operation this runner does not know.
function operationCall(operation, a) {
  return {
    decrypt_session_id: () => p.decryptSessionId(a.session_id, a.server_name),
    decrypt_text: () => p.decryptText(a.hex, a.key),
    encrypt_text: () => p.encryptText(a.text, a.key),
  }[operation];
}

function expectHtml(what, page, options, html) {
  const [ok, got] = attempt(what, () => p.convert(page, options));
  report(ok && got === html, what, ok ? `gave ${show(got)}, not ${show(html)}` : `threw ${got}`);
}

const sections = {
  text(c) {
    expectHtml(`text: ${c.name}`, c.page, optionsOf(c.options), c.html);
  },
  options(c) {
    const name = camel(c.option);
    const what = `option ${name}=${show(c.value)}`;
    const options = { ...optionsOf(c.with), [name]: c.value };
    if (c.accepted) {
      expectHtml(what, c.page, options, c.html);
      return;
    }
    const [ok, error] = attempt(what, () => p.convert('x', options));
    if (ok) {
      report(false, what, `accepted, not refused with ${show(c.reason)}`);
    } else {
      const message = String(error?.message);
      report((error instanceof RangeError || error instanceof TypeError) && message.includes(c.reason) &&
        message.includes(name), what, `refused with ${error}, not a RangeError or TypeError naming ` +
        `${name} and ${show(c.reason)}`);
    }
  },
  errors(c) {
    const a = c.arguments;
    const what = `error: ${c.operation}(${show(a)})`;
    const call = operationCall(c.operation, a);
    if (!call) {
      report(false, what, 'an operation the runner does not know');
      return;
    }
    const [ok, error] = attempt(what, call);
    if (ok) {
      report(false, what, `gave ${show(error)}, not code ${c.code}`);
      return;
    }
    if (!(error instanceof PelloraError)) {
      report(false, what, `threw ${error}, not a PelloraError`);
      return;
    }
    const problems = [];
    if (error.code !== c.code) problems.push(`code ${error.code}, not ${c.code}`);
    if (!error.message.includes(c.reason)) problems.push(`message ${show(error.message)} lacks ${show(c.reason)}`);
    for (const number of ['first', 'second']) {
      if (number in c && error[number] !== c[number]) problems.push(`${number} ${error[number]}, not ${c[number]}`);
    }
    report(problems.length === 0, what, problems.join('; '));
  },
  refusals(c) {
    const a = c.arguments;
    const what = `refusal: ${c.operation}(${show(a)})`;
    const call = operationCall(c.operation, a);
    if (!call) {
      report(false, what, 'an operation the runner does not know');
      return;
    }
    const [ok, error] = attempt(what, call);
    report(!ok && error instanceof RangeError && error.message.includes(c.reason), what,
      ok ? `gave ${show(error)}` : `threw ${error}, not a RangeError holding ${show(c.reason)}`);
  },
  crypt(c) {
    const what = `crypt: ${show(c.text)} under ${show(c.key)}`;
    const [ok, got] = attempt(what, () => [p.encryptText(c.text, c.key), p.decryptText(c.hex, c.key)]);
    report(ok && got[0] === c.hex && got[1] === c.text, what, ok ? `gave ${show(got)}` : `threw ${got}`);
  },
  sessions(c) {
    const what = `session: ${c.first}, ${c.second} under ${show(c.server_name)}`;
    const [ok, got] = attempt(what, () => [p.encryptSessionId(c.first, c.second, c.server_name),
      p.decryptSessionId(c.session_id, c.server_name)]);
    report(ok && got[0] === c.session_id && got[1].first === c.first && got[1].second === c.second, what,
      ok ? `gave ${show(got)}` : `threw ${got}`);
  },
};

for (const [section, run] of Object.entries(sections)) {
  for (const c of table[section] ?? []) run(c);
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed || !passed ? 1 : 0);
