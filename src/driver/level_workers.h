// Levels built on several threads at once, with everything the host sees
// kept as the one-thread build gives it: each level's texts are held and
// released in level order, the bars follow the earliest level still being
// built, and only the calling thread ever calls the host.
#ifndef TARVIK_DRIVER_LEVEL_WORKERS_H
#define TARVIK_DRIVER_LEVEL_WORKERS_H

#include <vector>

#include "driver/host_link.h"
#include <tarvik/tarvik.h>
#include "wad/wad_file.h"

// Builds the levels of `markers` (in directory order) on `workers` threads
// and places each level's GL marker in wad's directory as its turn comes.
// The run's `threads` beyond the workers, and each worker's once no level
// is left for it, go to the parallel steps of the levels still building.
// Returns BuildSucceeded or BuildCancelled; a fatal error of a level is
// thrown again, once the texts of every level before it are released and
// every worker has stopped.
int BuildLevelsOnWorkers(const BuildInfo &info, const BuildComms &comms, WadFile &wad,
                         const std::vector<Lump *> &markers, HostReport &report,
                         HostProgress &progress, int workers, int threads);

#endif
