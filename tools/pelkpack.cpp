// pelkpack: makes, lists and unpacks the game's pack archives.
#include <iostream>
#include <string>
#include <vector>

#include "archive.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return pelkpack::RunTool(args, std::cout, std::cerr);
}
