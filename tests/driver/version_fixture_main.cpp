// A program that carries a version record and records how it was started:
// it writes its argument count and arguments, one a line, to its own path +
// ".args". The update tests serve copies of it (with bytes appended) as newer
// or older builds of the launcher.

#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 1) {
    return 1;
  }
  const std::string path = std::string(argv[0]) + ".args";
  std::ofstream record(path);
  record << argc - 1 << '\n';
  for (int i = 1; i < argc; ++i) {
    record << argv[i] << '\n';
  }
  return 0;
}
