// Seeds: tune files with the parameter lines of the tuning table.

#include "support/TempDir.h"

#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string folder = std::string(argv[1]) + "/";
  const std::string seeds[] = {
      "Mass 1200\r\nMaxHorsePower 450\r\n  MaxRPM\t\t7500 \r\nSteeringLimit 0.45\r\n",
      "BrakeCoef 0.8\nBrakeCoef -2.5e0\nBrakeCoef 9\nWheelFact 2\n",
      "mass=1200\nMass\nIdleRPM 1e40\nOptRPM -3.4e38\nLow 0,5\n",
  };
  int n = 0;
  for (const std::string& seed : seeds) WriteWholeFile(folder + "seed" + std::to_string(n++), seed);
  return 0;
}
