#ifndef TARVIK_WAD_WAD_READER_H
#define TARVIK_WAD_WAD_READER_H

// Reads the input WAD's directory and level lumps into memory. Returns a
// result code; sets error_text on failure.
int LoadWad(const char *path);

// Closes the files and releases every entry. Safe to call at any time, also
// after a failed or abandoned run.
void ReleaseWads();

#endif
