/*
 * Stores the console program's banner, credits and help as constant character arrays and tells
 * whether an argument asks for the help. The arrays take their length from the literals. The
 * header's extern declarations give them external linkage, which a const at namespace scope
 * otherwise lacks, so this include must stay.
 */
#include "frontend/texts.h"

#include <cstring>

#include <tarvik/tarvik.h>

// Adjacent literals join at compile time, so TARVIK_VERSION must be a macro for a string literal;
// a number or a variable would not compile here.
const char banner_text[] =
    "\n"
    "*** Tarvik Node Builder " TARVIK_VERSION " ***\n"
    "*** A node builder for Doom-engine levels, by the Tarvik contributors ***\n"
    "\n";

const char credits_text[] =
    "Thanks go to everyone who worked out and wrote down the WAD and level\n"
    "formats, and to the level authors whose maps were used to test this\n"
    "program.\n"
    "\n"
    "Written by:\n"
    "  the Tarvik contributors\n"
    "\n"
    "This program is free software, distributed under the licence of the\n"
    "Tarvik project. It comes with ABSOLUTELY NO WARRANTY, not even the\n"
    "implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
    "\n"
    "Usage: tarvik [options] input.wad [ -o output.wad ]\n"
    "\n"
    "For a list of the available options, type: tarvik -help\n";

// Nothing ties this list to the option parser: an option added, renamed or dropped there needs its
// line changed here by hand.
const char help_text[] =
    "Usage: tarvik [options] input.wad [ -o output.wad ]\n"
    "\n"
    "General Options:\n"
    "  -factor <nnn>    Changes the cost assigned to SEG splits\n"
    "  -noreject        Does not clobber the reject map\n"
    "  -noprog          Does not show progress indicator\n"
    "  -warn            Show extra warning messages\n"
    "  -packsides       Pack sidedefs (remove duplicates)\n"
    "  -v1              Output V1.0 vertices (backwards compat.)\n"
    "\n"
    "Rarely Useful:\n"
    "  -loadall         Loads all data from source wad (don't copy)\n"
    "  -nogl            Does not compute the GL-friendly nodes\n"
    "  -nonormal        Does not add (if missing) the normal nodes\n"
    "  -forcenormal     Forces the normal nodes to be recomputed\n"
    "  -forcegwa        Forces the output file to be GWA style\n"
    "  -keepsect        Don't prune unused sectors\n"
    "  -noprune         Don't prune anything that is unused\n"
    "  -maxblock <nnn>  Sets the BLOCKMAP truncation limit\n"
    "\n"
    "Big Levels:\n"
    "  -xnod            Writes extended (XNOD) normal nodes for every level\n"
    "  -compress        Compresses extended normal nodes (ZNOD)\n"
    "  -v5              Writes V5 GL nodes for every level\n"
    "\n"
    "Threads:\n"
    "  -threads <nnn>   Builds levels on nnn threads (0: one per hardware thread)\n"
    "\n"
    "Level Selection:\n"
    "  -maps <list>     Builds only the levels named (MAP01,E?M*); copies the rest\n"
    "\n"
    "Line of Sight:\n"
    "  -fullreject      Hides every sector pair that no straight line joins\n";

// The argument must not be null, as strcmp reads it; main asks only when an argument exists.
bool IsHelpRequest(const char *arg) {
  static const char *const requests[] = {"/?", "-h", "-help", "--help", "-HELP", "--HELP"};
  // Whole strings are compared, so "-h" matches, but "-help2" runs past "-help" and falls through
  // to false.
  for (const char *request : requests)
    if (std::strcmp(arg, request) == 0) return true;
  return false;
}
