// Model and version records of a run.
#pragma once

// Fills nemdls and veskmodel from the parton-density and coherent cards.
void nefillmodel();

// Fills veskversion and prints the library-version block.
void nefillver();

// Version of the generation core (501).
void nelibver(int& iver);
