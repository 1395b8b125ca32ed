// Compares the events of the generator's ROOT file (tree "vesktree") with
// those of the event-vector ntuple (tree "h10") written from the same cards
// and seeds: mode, particle codes, momenta and the vertex of every event,
// the entry number of the ntuple, and its primary-vector block: NUMNU the
// number of primary entries, the neutrino's code and momentum (GeV/c, the
// vector's MeV/c / 1000) and ABSPNU the length of each PNU.
//
//   node compare_events.mjs veskvect.root sample.nt
//
// Prints one line per mismatch (at most 50) and a closing count; exits 1 on
// any mismatch, 2 when a file or jsroot cannot be used.
import path from 'node:path';

let io, treeMod;
try {
  io = await import('jsroot/io');
  treeMod = await import('jsroot/tree');
} catch (e) {
  console.error(`compare_events: cannot load jsroot (${e.message})`);
  process.exit(2);
}
console.log = (...a) => process.stderr.write('jsroot: ' + a.join(' ') + '\n');

const [rootName, ntName] = process.argv.slice(2);
let failures = 0, checks = 0;
const fail = m => {
  if (++failures <= 50) process.stdout.write(`MISMATCH ${m}\n`);
};
const same = (w, a, b) => {
  ++checks;
  if (a !== b) fail(`${w}: ${a} vs ${b}`);
};

function snap(v) {
  if (v === null || typeof v !== 'object') return v;
  if (ArrayBuffer.isView(v)) return Array.from(v);
  if (Array.isArray(v)) return v.map(snap);
  const o = {};
  for (const k of Object.keys(v))
    if (typeof v[k] !== 'function') o[k] = snap(v[k]);
  return o;
}

async function read(tree, names, direct) {
  const sel = new treeMod.TSelector();
  for (const n of names) sel.addBranch(tree.fBranches.arr.find(b => b.fName === n), n, direct);
  const rows = [];
  sel.Process = function() {
    const r = {};
    for (const n of names) r[n] = snap(this.tgtobj[n]);
    rows.push(r);
  };
  if (Number(tree.fEntries) > 0)
    await treeMod.treeProcess(tree, sel, {firstentry : 0, numentries : Number(tree.fEntries)});
  return rows;
}

let ev, nt;
try {
  const f1 = await io.openFile(path.resolve(rootName));
  const f2 = await io.openFile(path.resolve(ntName));
  ev = await read(await f1.readObject('vesktree'), [ 'vectorbranch', 'vertexbranch' ], false);
  nt = await read(await f2.readObject('h10'),
                  [ 'NEV', 'MODE', 'NUMNU', 'IPNU', 'ABSPNU', 'PNU', 'NPAR', 'IPV', 'PMOMV', 'POS' ],
                  true);
} catch (e) {
  process.stderr.write(`compare_events: ${e.stack || e.message}\n`);
  process.exit(2);
}
const flat = x => Array.isArray(x) ? x.flatMap(flat) : [ x ];
const near = (w, a, b, rel) => {
  ++checks;
  if (!(Math.abs(a - b) <= rel * Math.abs(b))) fail(`${w}: ${a} vs ${b}`);
};
let primaries = 0;
same('events', ev.length, nt.length);
for (let i = 0; i < Math.min(ev.length, nt.length); ++i) {
  const v = ev[i].vectorbranch, x = ev[i].vertexbranch, n = nt[i];
  same(`NEV[${i}]`, n.NEV, i + 1);
  same(`MODE[${i}]`, n.MODE, v.Mode);
  const parts = v.fPartInfo?.arr || [];
  same(`NPAR[${i}]`, n.NPAR, parts.length);
  const ipv = flat(n.IPV), pm = flat(n.PMOMV);
  parts.forEach((p, k) => {
    same(`IPV[${i}][${k}]`, ipv[k], p.fPID);
    same(`PX[${i}][${k}]`, pm[3 * k], Math.fround(p.fP.fP.fX));
    same(`PY[${i}][${k}]`, pm[3 * k + 1], Math.fround(p.fP.fP.fY));
    same(`PZ[${i}][${k}]`, pm[3 * k + 2], Math.fround(p.fP.fP.fZ));
  });
  // Primary-vector block.
  same(`NUMNU[${i}]`, n.NUMNU, v.fNprimary);
  const ipnu = flat(n.IPNU), abs = flat(n.ABSPNU), pnu = flat(n.PNU);
  same(`IPNU/ABSPNU/PNU length[${i}]`, `${ipnu.length}/${abs.length}/${pnu.length}`,
       `${n.NUMNU}/${n.NUMNU}/${3 * n.NUMNU}`);
  primaries += n.NUMNU;
  for (let k = 0; k < Math.min(n.NUMNU, abs.length); ++k)
    near(`ABSPNU[${i}][${k}]`, abs[k], Math.hypot(pnu[3 * k], pnu[3 * k + 1], pnu[3 * k + 2]),
         1e-6);
  if (n.NUMNU > 0 && parts.length > 0) {
    const nu = parts[0].fP.fP;
    same(`IPNU[${i}][0]`, ipnu[0], parts[0].fPID);
    near(`ABSPNU[${i}][0] in MeV/c`, 1000 * abs[0], Math.hypot(nu.fX, nu.fY, nu.fZ), 1e-5);
    ['fX', 'fY', 'fZ'].forEach(
        (c, k) => near(`PNU[${i}][0][${k}] in MeV/c`, 1000 * pnu[k], nu[c], 1e-5));
  }
  const vtx = x.fPos?.arr?.[0];
  const pos = flat(n.POS);
  if (!vtx)
    fail(`no vertex in event ${i}`);
  else
    ['fX', 'fY', 'fZ'].forEach((c, k) => same(`POS[${i}][${k}]`, pos[k], Math.fround(vtx.fP[c])));
}
if (ev.length > 0 && primaries === 0) fail('no event has a primary vector');
process.stdout.write(`compare_events: ${checks} values compared, ${failures} mismatches\n`);
process.stdout.write('', () => process.exit(failures ? 1 : 0));
