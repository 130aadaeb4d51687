#pragma once
// The main of a fuzz target's seed writer: the corpus folder is argv[1].

#include <string>
#include <vector>

// Writes each seed as "seed<n>" into the folder argv[1]; the exit status.
int WriteSeedCorpus(int argc, char** argv, const std::vector<std::string>& seeds);
