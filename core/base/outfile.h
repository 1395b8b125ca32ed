// Output files put in place whole.  A program writes each output under a
// temporary name in the target's directory (".NAME.part"), created anew and
// locked against other runs for as long as the process lives, and renames
// it over the target only when it is complete and closed; every stop
// before that removes the temporary, so a refused, failed, concurrent or
// interrupted run leaves each existing file as it was, and a complete file
// that cannot take its name is kept beside it.
#pragma once

// What a new output may replace under its name.
enum OutfileRule {
  kOutfileReplaceRoot = 0, // a ROOT file (or an empty file) is replaced
  kOutfileNeverReplace = 1, // nothing: an existing file is never replaced
};

// Claims NAME as an output of this run and returns the temporary to write
// it to (kept until the run ends).  A symbolic link under NAME is followed,
// a dangling one too: the file is made where it points.  Refused with one
// line and stop 1: NAME is being written by another run; it exists and is
// not a ROOT file or may not be written (kOutfileReplaceRoot) or exists at
// all (kOutfileNeverReplace); something other than a temporary left by a
// killed run stands under the temporary's name (a read-only one is a
// complete file left by a run that could not move it).  A temporary taken
// over that held something is named in a line.  Null, after a line saying
// why, when NAME is a directory or the temporary cannot be created: the
// caller adds its own line and stops.  A device or pipe under NAME (e.g.
// /dev/null) is returned as it is, written directly.  Where the file system
// has no locks the claim goes on without one, after a warning line.
const char* outfile_claim(const char* name, OutfileRule rule);

// Puts the temporary of NAME in place, with the mode of the file it
// replaces, on disk before and after the rename (nothing to do for a name
// written directly); where the file system has no no-replace rename or no
// hard links, a new name is taken by a rename over an empty file made anew
// there.  False, with a line: the file cannot be synced (it is removed, a
// write error); its directory cannot be synced after the rename (the file
// stays in place); or it cannot take its name, and the complete file is
// kept under the first free name NAME.1 to NAME.999 beside the target,
// else under a name of its own (NAME.XXXXXX), never replacing anything.
// Where nothing can be renamed, the temporary is made read-only (a
// complete file, which no later run takes over) and copied under the same
// names, and removed once the copy and its directory are synced; a copy
// not yet whole is removed by every stop.  One that can be neither moved
// nor copied is left as the read-only temporary.  Until the commit the
// temporary stays writable, whatever the mode of the file it replaces.
bool outfile_commit(const char* name);

// The name under which the last outfile_commit kept the complete file when
// it could not take its own (NAME.k), or "" if none.
const char* outfile_kept();

// Removes every temporary not yet put in place, and a copy not yet whole;
// safe in a signal handler (run at every exit).
void outfile_discard();
