// Counts the entries of the event-vector ntuple whose injected hadron
// (entry 5) ended absorbed (status 3).
//
//   node absorbed_share.mjs FILE.nt     prints "entries N absorbed A"
import path from 'node:path';

const io = await import('jsroot/io');
const treeMod = await import('jsroot/tree');
console.log = (...a) => process.stderr.write('jsroot: ' + a.join(' ') + '\n');
const file = await io.openFile(path.resolve(process.argv[2]));
const tree = await file.readObject('h10');
const sel = new treeMod.TSelector();
sel.addBranch('IFLGV', 'flags');
let n = 0, absorbed = 0;
sel.Process = function() {
  ++n;
  if (this.tgtobj.flags[4] === 3) ++absorbed;
};
if (Number(tree.fEntries) > 0) await treeMod.treeProcess(tree, sel);
process.stdout.write(`entries ${n} absorbed ${absorbed}\n`);
