// Seeds: tune files with the parameter lines of the tuning table.

#include "support/SeedCorpus.h"

#include <string>

int main(int argc, char** argv) {
  return WriteSeedCorpus(argc, argv, {
      "Mass 1200\r\nMaxHorsePower 450\r\n  MaxRPM\t\t7500 \r\nSteeringLimit 0.45\r\n",
      "BrakeCoef 0.8\nBrakeCoef -2.5e0\nBrakeCoef 9\nWheelFact 2\n",
      "mass=1200\nMass\nIdleRPM 1e40\nOptRPM -3.4e38\nLow 0,5\n",
      // Three times these is 2^63 and -2^63 as floats: the ends of the 64-bit range.
      "Mass 3074457345618258602\nMaxHorsePower -3074457345618258602\nIdleRPM 1e-400\n",
  });
}
