// Reads the event tree of an eventgen file with JSROOT and prints it as
// text, one line per event and one per particle:
//
//   node dump_events.mjs FILE.root
//
//   E <entry> <EventNo> <Mode> <TargetA> <TargetZ> <npart> <nprimary>
//   P <pid> <status> <alive 0|1> <parent> <px> <py> <pz> <E> <mass>
//
// then "N <entries>".  Exits 2 when the file or jsroot cannot be used.
import path from 'node:path';

let io, treeMod;
try {
  io = await import('jsroot/io');
  treeMod = await import('jsroot/tree');
} catch (e) {
  console.error(`dump_events: cannot load jsroot (${e.message}); run npm install in tests/js`);
  process.exit(2);
}
console.log = (...a) => process.stderr.write('jsroot: ' + a.join(' ') + '\n');

const [fileName] = process.argv.slice(2);
if (!fileName) {
  process.stderr.write('usage: node dump_events.mjs FILE.root\n');
  process.exit(2);
}
let file;
try {
  file = await io.openFile(path.resolve(fileName));
} catch (e) {
  process.stderr.write(`dump_events: cannot open ${fileName}: ${e.message}\n`);
  process.exit(2);
}
const tree = await file.readObject('vesktree');
const out = [];
const sel = new treeMod.TSelector();
sel.addBranch('vectorbranch', 'v');
let entry = 0;
sel.Process = function () {
  const v = this.tgtobj.v;
  const parts = v.fPartInfo?.arr || [];
  const parents = Array.from(v.fParentIdx?.fArray ?? v.fParentIdx ?? []);
  out.push(`E ${entry++} ${v.EventNo} ${v.Mode} ${v.TargetA} ${v.TargetZ} ${v.fNpart} ${v.fNprimary}`);
  parts.forEach((p, i) => {
    const q = p.fP;
    out.push(`P ${p.fPID} ${p.fStatus} ${p.fIsAlive ? 1 : 0} ${parents[i] ?? -1} ` +
             `${q.fP.fX} ${q.fP.fY} ${q.fP.fZ} ${q.fE} ${p.fMass}`);
  });
};
const n = Number(tree.fEntries);
if (n > 0) await treeMod.treeProcess(tree, sel, { firstentry: 0, numentries: n });
out.push(`N ${n}`);
process.stdout.write(out.join('\n') + '\n', () => process.exit(0));
