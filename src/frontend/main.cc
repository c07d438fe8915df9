// Placeholder: replaced by the console program.
#include "engine/tarvik.h"
int main() { return 5; }
