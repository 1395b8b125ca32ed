// Reads a column-wise ntuple file (a ROOT file of leaf-list branches) with
// JSROOT and compares its tree, branches, leaves and every value with what
// the writer says it wrote.
//
//   node check_ntuple.mjs FILE.root EXPECTED.json
//
// EXPECTED.json: {"tree": "h10", "title": "...", "entries": N,
//   "branches": {NAME: {"title": "PNU[NUMNU][3]/F", "leaf": "TLeafF",
//                       "count": "NUMNU" or null, "float": bool,
//                       "rows": [entry values, a number or a flat list]}}}
// Reals are compared in single precision (expected values may be given with
// nine digits).  A branch with "branchesInOrder" lists the expected order of
// all branches.  Prints one line per mismatch (at most 50) and a closing
// count; exits 1 on any mismatch, 2 when the file or jsroot cannot be used.
import fs from 'node:fs';
import path from 'node:path';

let io, treeMod;
try {
  io = await import('jsroot/io');
  treeMod = await import('jsroot/tree');
} catch (e) {
  console.error(`check_ntuple: cannot load jsroot (${e.message}); run npm install in tests/js`);
  process.exit(2);
}
console.log = (...a) => process.stderr.write('jsroot: ' + a.join(' ') + '\n');

const [fileName, expectedName] = process.argv.slice(2);
if (!fileName || !expectedName) {
  process.stderr.write('usage: node check_ntuple.mjs FILE.root EXPECTED.json\n');
  process.exit(2);
}
const expected = JSON.parse(fs.readFileSync(expectedName, 'utf8'));

let failures = 0, checks = 0;
function fail(msg) {
  if (++failures <= 50) process.stdout.write(`MISMATCH ${msg}\n`);
}
function same(where, exp, act, isFloat) {
  ++checks;
  const e = isFloat ? Math.fround(exp) : exp;
  if (Number(act) !== e) fail(`${where}: ${act} instead of ${e}`);
}

async function readBranch(tree, br) {
  const sel = new treeMod.TSelector();
  sel.addBranch(br, 'value', true);
  const rows = [];
  sel.Process = function() {
    const v = this.tgtobj.value;
    const flat = x =>
        (ArrayBuffer.isView(x) || Array.isArray(x)) ? Array.from(x).flatMap(flat) : [ x ];
    rows.push((ArrayBuffer.isView(v) || Array.isArray(v)) ? flat(v) : v);
  };
  const n = Number(tree.fEntries);
  if (n === 0) return rows;
  await treeMod.treeProcess(tree, sel, {firstentry : 0, numentries : n});
  return rows;
}

let file;
try {
  file = await io.openFile(path.resolve(fileName));
} catch (e) {
  process.stderr.write(`check_ntuple: cannot open ${fileName}: ${e.message}\n`);
  process.exit(2);
}
let tree;
try {
  tree = await file.readObject(expected.tree);
} catch (e) {
  fail(`no tree ${expected.tree}: ${e.message}`);
}
if (tree) {
  if (tree.fTitle !== expected.title)
    fail(`tree title "${tree.fTitle}" instead of "${expected.title}"`);
  if (Number(tree.fEntries) !== expected.entries)
    fail(`tree entries ${tree.fEntries} instead of ${expected.entries}`);
  if (expected.order) {
    const names = tree.fBranches.arr.map(b => b.fName).join(',');
    if (names !== expected.order.join(','))
      fail(`branches ${names} instead of ${expected.order.join(',')}`);
  }
  for (const [bname, exp] of Object.entries(expected.branches)) {
    const br = tree.fBranches.arr.find(b => b.fName === bname);
    if (!br) {
      fail(`no branch ${bname}`);
      continue;
    }
    if (br._typename !== 'TBranch') fail(`${bname}: class ${br._typename}`);
    if (exp.title !== undefined && br.fTitle !== exp.title)
      fail(`${bname}: title "${br.fTitle}" instead of "${exp.title}"`);
    const leaf = br.fLeaves.arr[0];
    if (br.fLeaves.arr.length !== 1) fail(`${bname}: ${br.fLeaves.arr.length} leaves`);
    if (exp.leaf && leaf._typename !== exp.leaf)
      fail(`${bname}: leaf ${leaf._typename} instead of ${exp.leaf}`);
    const count = leaf.fLeafCount ? leaf.fLeafCount.fName : null;
    if (exp.count !== undefined && count !== exp.count)
      fail(`${bname}: counted by ${count} instead of ${exp.count}`);
    if (!exp.rows) continue;
    let rows;
    try {
      rows = await readBranch(tree, br);
    } catch (e) {
      fail(`${bname}: read error ${e.message}`);
      continue;
    }
    if (rows.length !== exp.rows.length) {
      fail(`${bname}: ${rows.length} entries instead of ${exp.rows.length}`);
      continue;
    }
    exp.rows.forEach((e, i) => {
      const a = rows[i];
      if (Array.isArray(e)) {
        if (!Array.isArray(a) || a.length !== e.length) {
          fail(`${bname}[${i}]: ${Array.isArray(a) ? a.length : 'scalar'} values instead of ${
              e.length}`);
          return;
        }
        e.forEach((x, k) => same(`${bname}[${i}][${k}]`, x, a[k], exp.float));
      } else {
        same(`${bname}[${i}]`, e, Array.isArray(a) && a.length === 1 ? a[0] : a, exp.float);
      }
    });
  }
}
process.stdout.write(`check_ntuple: ${checks} values compared, ${failures} mismatches\n`);
process.stdout.write('', () => process.exit(failures ? 1 : 0));
