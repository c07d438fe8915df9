#ifndef TARVIK_WAD_WAD_WRITER_H
#define TARVIK_WAD_WAD_WRITER_H

// Writes the in-memory directory to path (through a temporary file that
// replaces path only once it is complete). Returns a result code.
int SaveWad(const char *path);

// Closes and removes an output that was begun but not completed. Safe to
// call at any time.
void ReleaseOutput();

#endif
