// Prints the events of an eventgen file (veskvect.root), read with JSROOT:
// a line per event, then a line per particle.
//
//   (cd examples && npm install --ignore-scripts --no-audit --no-fund jsroot@7.11.2)
//   node examples/read_events.mjs veskvect.root [N]
//
// N: only the first N events.  Particle lines: entry, PDG code, status,
// alive flag, parent entry, px py pz E and mass (MeV/c, MeV); "<-" marks the
// particles that leave the nucleus (alive, or the outgoing neutrino of a
// neutral-current event).  Exits 2 when the file or jsroot cannot be used.
import path from 'node:path';

let io, treeMod;
try {
  io = await import('jsroot/io');
  treeMod = await import('jsroot/tree');
} catch (e) {
  process.stderr.write(`read_events: cannot load jsroot (${e.message}); ` +
                       'run: cd examples && npm install --ignore-scripts --no-audit --no-fund jsroot@7.11.2\n');
  process.exit(2);
}
console.log = (...a) => process.stderr.write('jsroot: ' + a.join(' ') + '\n');

const [fileName, count] = process.argv.slice(2);
if (!fileName || (count !== undefined && !/^[0-9]+$/.test(count))) {
  process.stderr.write('usage: node read_events.mjs FILE.root [N]\n');
  process.exit(2);
}
let tree;
try {
  const file = await io.openFile(path.resolve(fileName));
  tree = await file.readObject('vesktree');
} catch (e) {
  process.stderr.write(`read_events: cannot read the tree vesktree of ${fileName}: ${e.message}\n`);
  process.exit(2);
}

const f = (x, w) => x.toFixed(1).padStart(w);
const out = [];
const sel = new treeMod.TSelector();
sel.addBranch('vectorbranch', 'v');
sel.Process = function () {
  const v = this.tgtobj.v;
  const parts = v.fPartInfo?.arr || [];
  const parents = Array.from(v.fParentIdx?.fArray ?? v.fParentIdx ?? []);
  out.push(`event ${v.EventNo}  mode ${v.Mode}  target A ${v.TargetA} Z ${v.TargetZ}  ` +
           `${v.fNpart} entries (${v.fNprimary} primary)`);
  parts.forEach((p, i) => {
    const q = p.fP;
    const leaves = p.fIsAlive || p.fStatus === 2;
    out.push(`  ${String(i + 1).padStart(3)} ${String(p.fPID).padStart(7)} ${String(p.fStatus).padStart(3)}` +
             ` ${p.fIsAlive ? 1 : 0} ${String(parents[i] ?? 0).padStart(3)}` +
             ` ${f(q.fP.fX, 9)} ${f(q.fP.fY, 9)} ${f(q.fP.fZ, 9)} ${f(q.fE, 9)} ${f(p.fMass, 7)}` +
             (leaves ? '  <-' : ''));
  });
};
const entries = Number(tree.fEntries);
const n = count === undefined ? entries : Math.min(entries, Number(count));
if (n > 0) await treeMod.treeProcess(tree, sel, { firstentry: 0, numentries: n });
out.push(`${n} of ${entries} events`);
process.stdout.write(out.join('\n') + '\n', () => process.exit(0));
