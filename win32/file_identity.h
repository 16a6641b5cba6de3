#pragma once
// File operations the module needs beyond the Windows calls it was designed around, to keep a
// temporary file from ever landing on a file it did not make.

// Creates an empty file at path only when nothing of that name exists; true when this call
// made it.
bool create_new_file(const char* path);

// True when both paths exist and name one and the same file, however they are spelled.
bool same_file(const char* first, const char* second);
