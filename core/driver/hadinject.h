// One event of hadtrack: a hadron put into entry 5 of the event vector at
// a random point of the upstream face of the target nucleus.
#pragma once

// Radius of the injection sphere, fm: 0.01 fm inside the tracking radius
// 2.5 c of eftarget.
float hadinject_radius();

// Clears the event vector and puts hadron IPART at entry 5 (entries 1 to 4
// empty), moving along +x with the momentum of the event cards (MeV/c),
// at (0.0001 - sqrt(R^2 - b^2), y, z) in the nucleus with b^2 = y^2 + z^2
// < R^2 drawn uniformly (two rlu per try, y first); one more rlu for a
// momentum range.  Sets ibound 1; the positions of entries 1 to 4 are left
// alone.
void hadinject(int ipart, float r);
