// Memory in huge pages for the console program, where the kernel lends
// them only on request (transparent huge pages in "madvise" mode).
#ifndef TARVIK_FRONTEND_HUGE_PAGES_H
#define TARVIK_FRONTEND_HUGE_PAGES_H

// A build touches tens of megabytes once, a small page at a time, and on a
// virtual machine the first touch of each page is dear: freedoom2's MAP12
// alone builds about a fifth faster in huge pages. The C library takes the
// request only from its environment at start-up, so the program starts
// itself again, once, with the request added; the output is the same bytes.
// It does not where the request is there already, where the kernel gives
// huge pages to every process anyway or to none, under valgrind (its tools
// would lose the restarted program), or when TARVIK_SMALL_PAGES is set.
// Returns only when the program goes on as it is.
void RestartWithHugePages(char **argv);

#endif
