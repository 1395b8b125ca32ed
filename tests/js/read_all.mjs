// Opens a ROOT file with JSROOT and reads every entry of every top-level
// branch of one tree, as a user's analysis would:
//
//   node read_all.mjs FILE TREE
//
// prints "ENTRIES <n> READ <m>" (m the entries read).  Exits 1 when the file
// or the tree cannot be read, 2 when jsroot cannot be used.
import path from 'node:path';

let io, treeMod;
try {
  io = await import('jsroot/io');
  treeMod = await import('jsroot/tree');
} catch (e) {
  console.error(`read_all: cannot load jsroot (${e.message}); run npm install in tests/js`);
  process.exit(2);
}
console.log = (...a) => process.stderr.write('jsroot: ' + a.join(' ') + '\n');

const [fileName, treeName] = process.argv.slice(2);
if (!fileName || !treeName) {
  process.stderr.write('usage: node read_all.mjs FILE TREE\n');
  process.exit(2);
}
try {
  const file = await io.openFile(path.resolve(fileName));
  const tree = await file.readObject(treeName);
  const n = Number(tree.fEntries);
  const sel = new treeMod.TSelector();
  for (const b of tree.fBranches.arr) sel.addBranch(b.fName, b.fName);
  let read = 0;
  sel.Process = function () {
    ++read;
  };
  if (n > 0) await treeMod.treeProcess(tree, sel, { firstentry: 0, numentries: n });
  process.stdout.write(`ENTRIES ${n} READ ${read}\n`, () => process.exit(0));
} catch (e) {
  process.stderr.write(`read_all: ${fileName}: ${e.message}\n`);
  process.exit(1);
}
