// The simple REJECT table: sectors that no chain of two-sided linedefs
// connects cannot see each other.
#ifndef TARVIK_REJECT_REJECT_H
#define TARVIK_REJECT_REJECT_H

void BuildSimpleReject();
void MergeSectorGroups();

#endif
