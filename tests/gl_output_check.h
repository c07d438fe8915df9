// Checks the GL nodes (version 1, 2 or 5, read by node_output_reader) of a
// one-level output against themselves and the map:
// every number in GL_SEGS, GL_SSECT and GL_NODES must name a record that was
// written. Every successful build of the regression corpus and of the
// degenerate-level tests passes it, and so must every one the level fuzzer
// makes: a fault the sanitizers cannot see (a corrupt lump written as a
// success) thus fails a test or stops the fuzzer.
#ifndef TARVIK_TESTS_GL_OUTPUT_CHECK_H
#define TARVIK_TESTS_GL_OUTPUT_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

// `input` supplies VERTEXES and LINEDEFS when the output lacks them (a GWA
// file). Returns an empty text when sound, else what is wrong.
std::string CheckGLOutput(const std::vector<uint8_t> &input, const std::vector<uint8_t> &output,
                          bool hexen);

#endif
