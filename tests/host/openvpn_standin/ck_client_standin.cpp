// A stand-in for ck-client.exe: writes its arguments, one a line, to "ck-client.args" beside
// the configuration named after -c, then stays up until it is ended.
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::string config;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "-c") config = argv[i + 1];
  }
  const auto cut = config.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? "." : config.substr(0, cut);
  {
    std::ofstream args(folder + "/ck-client.args.tmp", std::ios::binary | std::ios::trunc);
    for (int i = 1; i < argc; ++i) args << argv[i] << '\n';
  }
  std::rename((folder + "/ck-client.args.tmp").c_str(), (folder + "/ck-client.args").c_str());
#ifdef _WIN32
  Sleep(INFINITE);
#else
  for (;;) pause();
#endif
}
