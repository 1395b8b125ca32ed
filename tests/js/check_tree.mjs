// Reads a ROOT file with JSROOT and compares every entry of every branch of
// a tree (whole objects, and each sub-branch read on its own) with the
// values the writer says it wrote.
//
//   node check_tree.mjs FILE.root EXPECTED.json
//
// EXPECTED.json: {"tree": name, "entries": N, "branches": {branch: [entry, ...]}}
// where each entry is the object as JSROOT presents it (members by name,
// TObjArray as {"arr": [...]}, TArrayI and fixed arrays as lists); keys that
// the expected object does not name are not compared.  Prints one line per
// mismatch (at most 50) and a closing count; exits 1 on
// any mismatch, 2 when the file or jsroot cannot be used.
import fs from 'node:fs';
import path from 'node:path';

let io, treeMod;
try {
  io = await import('jsroot/io');
  treeMod = await import('jsroot/tree');
} catch (e) {
  console.error(`check_tree: cannot load jsroot (${e.message}); run npm install in tests/js`);
  process.exit(2);
}
// JSROOT reports problems with console.log; keep them apart from the result.
console.log = (...a) => process.stderr.write('jsroot: ' + a.join(' ') + '\n');

let pendingReject = null;
process.on('uncaughtException', e => {
  if (pendingReject) { const r = pendingReject; pendingReject = null; r(e); }
  else { process.stderr.write(`check_tree: ${e.stack || e.message}\n`); process.exit(2); }
});

const [fileName, expectedName] = process.argv.slice(2);
if (!fileName || !expectedName) {
  process.stderr.write('usage: node check_tree.mjs FILE.root EXPECTED.json\n');
  process.exit(2);
}
const expected = JSON.parse(fs.readFileSync(expectedName, 'utf8'));

let failures = 0, checks = 0;
function fail(msg) {
  if (++failures <= 50) process.stdout.write(`MISMATCH ${msg}\n`);
}

// A copy of what JSROOT delivered (it reuses its objects between entries).
function snapshot(v, depth = 0) {
  if (v === null || v === undefined || typeof v !== 'object') return typeof v === 'bigint' ? Number(v) : v;
  if (depth > 20) return v;
  if (ArrayBuffer.isView(v)) return Array.from(v);
  if (Array.isArray(v)) return v.map(x => snapshot(x, depth + 1));
  const out = {};
  for (const k of Object.keys(v)) if (typeof v[k] !== 'function') out[k] = snapshot(v[k], depth + 1);
  return out;
}

function plain(v) {
  if (ArrayBuffer.isView(v)) return Array.from(v);
  if (typeof v === 'bigint') return Number(v);
  return v;
}

function compare(where, exp, act) {
  act = plain(act);
  if (exp === null) {
    if (act !== null && act !== undefined) fail(`${where}: expected null, got ${JSON.stringify(act)}`);
    return;
  }
  if (Array.isArray(exp)) {
    if (!Array.isArray(act)) { fail(`${where}: expected a list, got ${JSON.stringify(act)}`); return; }
    if (act.length !== exp.length) { fail(`${where}: length ${act.length} instead of ${exp.length}`); return; }
    exp.forEach((x, i) => compare(`${where}[${i}]`, x, act[i]));
    return;
  }
  if (typeof exp === 'object') {
    if (act === null || typeof act !== 'object') { fail(`${where}: expected an object, got ${act}`); return; }
    for (const k of Object.keys(exp)) compare(`${where}.${k}`, exp[k], k === 'arr' ? act.arr : act[k]);
    return;
  }
  ++checks;
  if (typeof exp === 'boolean') {
    if (Boolean(act) !== exp) fail(`${where}: ${act} instead of ${exp}`);
  } else if (act !== exp) {
    fail(`${where}: ${act} instead of ${exp}`);
  }
}

async function readAll(tree, branch, direct) {
  const sel = new treeMod.TSelector();
  sel.addBranch(branch, 'value', direct);
  const rows = [];
  sel.Process = function () { rows.push(snapshot(this.tgtobj.value)); };
  const n = Number(tree.fEntries);
  if (n === 0) return rows;
  let timer;
  const guard = new Promise((resolve, reject) => {
    pendingReject = reject;
    timer = setTimeout(() => reject(new Error('timeout after 120 s')), 120000);
  });
  try {
    await Promise.race([treeMod.treeProcess(tree, sel, { firstentry: 0, numentries: n }), guard]);
  } finally {
    clearTimeout(timer);
    pendingReject = null;
  }
  return rows;
}

function dataBranches(br, out = []) {
  for (const b of br.fBranches?.arr || []) {
    if (b.fLeaves?.arr?.length) out.push(b);
    dataBranches(b, out);
  }
  return out;
}

let file;
try {
  file = await io.openFile(path.resolve(fileName));
} catch (e) {
  process.stderr.write(`check_tree: cannot open ${fileName}: ${e.message}\n`);
  process.exit(2);
}
const tree = await file.readObject(expected.tree);
if (Number(tree.fEntries) !== expected.entries) fail(`tree entries ${tree.fEntries} instead of ${expected.entries}`);
for (const [bname, rows] of Object.entries(expected.branches)) {
  const br = tree.fBranches.arr.find(b => b.fName === bname);
  if (!br) { fail(`no branch ${bname}`); continue; }
  // The whole objects, assembled from the sub-branches.
  const objs = await readAll(tree, br, false);
  if (objs.length !== rows.length) fail(`${bname}: ${objs.length} entries read instead of ${rows.length}`);
  rows.forEach((exp, i) => compare(`${bname}[${i}]`, exp, objs[i]));
  // Every sub-branch on its own.
  for (const sb of dataBranches(br)) {
    const member = sb.fName.replace(/\[.*$/, '');
    const vals = await readAll(tree, sb, true);
    rows.forEach((exp, i) => {
      if (exp[member] !== undefined) compare(`${bname}>>${sb.fName}[${i}]`, exp[member], vals[i]);
    });
  }
}
process.stdout.write(`check_tree: ${checks} values compared, ${failures} mismatches\n`);
process.stdout.write('', () => process.exit(failures ? 1 : 0));
