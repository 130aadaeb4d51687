/*
 * Numbers the seeds from 0 in list order, and returns 1 without writing when no folder is given.
 */
#include "support/SeedCorpus.h"

#include "support/TempDir.h"

int WriteSeedCorpus(int argc, char** argv, const std::vector<std::string>& seeds) {
  if (argc < 2) return 1;
  const std::string folder = std::string(argv[1]) + "/";
  for (size_t n = 0; n < seeds.size(); ++n) WriteWholeFile(folder + "seed" + std::to_string(n), seeds[n]);
  return 0;
}
