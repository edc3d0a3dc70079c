// The program's entry: behaves like a Windows program started from its own folder, then enters
// the game's WinMain with the command line text after the program name, with the SDL host and
// the sound device attached for the time WinMain runs.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sdl_audio.h"
#include "sdl_host.h"
#include "win32.h"

namespace {

// Arguments after the program name, joined by spaces; an argument with spaces or quotes (or an
// empty one) is quoted as Windows' command line would carry it.
std::string CommandLineText(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    const std::string arg = argv[i];
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
      text += arg;
      continue;
    }
    text += '"';
    for (char c : arg) {
      if (c == '"') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char> exe(PATH_MAX + 1, '\0');
  ssize_t length = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (length > 0) {
    std::string folder(exe.data(), static_cast<size_t>(length));
    folder.erase(folder.find_last_of('/') == 0 ? 1 : folder.find_last_of('/'));
    if (chdir(folder.c_str()) != 0) std::perror("chdir to the program's folder");
  }
  std::string commandLine = CommandLineText(argc, argv);
  std::vector<char> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back('\0');
  // The window, its events and the screen come from the host. Without a display to show them on
  // (unless a headless run asked for none) the host has said so, and the game ends before it
  // starts.
  if (!vz::sdl::InstallHost()) return 1;
  // Without a sound device DirectSoundCreate fails and the game plays on silently.
  const bool audible = vz::sdl::InstallAudio();
  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, buffer.data(), SW_SHOWDEFAULT);
  // The audio devices close before the host shuts SDL down.
  if (audible) vz::sdl::UninstallAudio();
  vz::sdl::UninstallHost();
  return result;
}
