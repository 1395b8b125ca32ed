// Reads a ROOT file with JSROOT and checks the byte totals of a tree against
// its baskets: for every branch, fTotBytes is the sum over its baskets of
// key length plus object length, fZipBytes the sum of the keys' fNbytes,
// and each fBasketBytes entry the fNbytes of the key it points to; the
// tree's totals are the sums over all its branches.
//
//   node basket_totals.mjs FILE.root TREE
//
// Prints one line per mismatch (at most 50) and a closing line
// "basket_totals: B branches, K baskets, M mismatches"; exits 1 on any
// mismatch, 2 when the file or jsroot cannot be used.
import path from 'node:path';

let io;
try {
  io = await import('jsroot/io');
} catch (e) {
  console.error(`basket_totals: cannot load jsroot (${e.message}); run npm install in tests/js`);
  process.exit(2);
}
// JSROOT reports problems with console.log; keep them apart from the result.
console.log = (...a) => process.stderr.write('jsroot: ' + a.join(' ') + '\n');

const [fileName, treeName] = process.argv.slice(2);
if (!fileName || !treeName) {
  process.stderr.write('usage: node basket_totals.mjs FILE.root TREE\n');
  process.exit(2);
}

let failures = 0;
function fail(msg) {
  if (++failures <= 50) process.stdout.write(`MISMATCH ${msg}\n`);
}

let file, tree;
try {
  file = await io.openFile(path.resolve(fileName));
  tree = await file.readObject(treeName);
} catch (e) {
  process.stderr.write(`basket_totals: cannot read ${treeName} from ${fileName}: ${e.message}\n`);
  process.exit(2);
}

function allBranches(br, out = []) {
  for (const b of br.fBranches?.arr || []) {
    out.push(b);
    allBranches(b, out);
  }
  return out;
}

// The key headers of the baskets of branch B, as JSROOT reads a basket.
async function basketKeys(b) {
  const n = b.fWriteBasket;
  if (n === 0) return [];
  const places = [];
  for (let i = 0; i < n; ++i) places.push(Number(b.fBasketSeek[i]), b.fBasketBytes[i]);
  let blobs = await file.readBuffer(places);
  if (n === 1) blobs = [blobs];
  return blobs.map(blob => {
    const basket = {};
    new io.TBuffer(blob, 0, file).classStreamer(basket, io.clTBasket);
    return basket;
  });
}

const branches = allBranches(tree);
let baskets = 0, treeTot = 0, treeZip = 0;
for (const b of branches) {
  const keys = await basketKeys(b);
  baskets += keys.length;
  let tot = 0, zip = 0;
  keys.forEach((k, i) => {
    tot += k.fKeylen + k.fObjlen;
    zip += k.fNbytes;
    if (k.fNbytes !== b.fBasketBytes[i])
      fail(`${b.fName} basket ${i}: key fNbytes ${k.fNbytes}, fBasketBytes ${b.fBasketBytes[i]}`);
  });
  if (Number(b.fTotBytes) !== tot)
    fail(`${b.fName}: fTotBytes ${b.fTotBytes}, baskets' key + object lengths ${tot}`);
  if (Number(b.fZipBytes) !== zip)
    fail(`${b.fName}: fZipBytes ${b.fZipBytes}, baskets' fNbytes ${zip}`);
  treeTot += Number(b.fTotBytes);
  treeZip += Number(b.fZipBytes);
}
if (Number(tree.fTotBytes) !== treeTot) fail(`tree fTotBytes ${tree.fTotBytes}, branches' sum ${treeTot}`);
if (Number(tree.fZipBytes) !== treeZip) fail(`tree fZipBytes ${tree.fZipBytes}, branches' sum ${treeZip}`);
process.stdout.write(
    `basket_totals: ${branches.length} branches, ${baskets} baskets, ${failures} mismatches\n`);
process.stdout.write('', () => process.exit(failures ? 1 : 0));
