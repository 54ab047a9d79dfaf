// SPDX-License-Identifier: BSD-2-Clause
// Runs a built host tool as a person would: arguments, standard input, and
// what it prints on each stream, with its exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs a program through the shell and hands back its exit status and both output streams. RunTool
// quotes the tool and its arguments, puts the input in a file of a fresh ScratchFolder, redirects
// the three streams to files there and reads the results back. The folder lives as long as the
// call, so nothing is shared between runs.
struct ToolRun {
  int ExitStatus;
  std::string Output;
  std::string Errors;
};

// A scratch folder, removed with its files afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    char Template[] = "/tmp/cfs-tool-test-XXXXXX";
    Path = mkdtemp(Template);
  }
  ~ScratchFolder() { std::system(("rm -rf '" + Path + "'").c_str()); }
  std::string File(const std::string &Name) const { return Path + "/" + Name; }
  std::string Write(const std::string &Name, const std::string &Bytes) const {
    std::ofstream(File(Name), std::ios::binary) << Bytes;
    return File(Name);
  }

 private:
  std::string Path;
};

inline std::string ShellQuoted(const std::string &Text) {
  std::string Quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // reopens them: it's becomes 'it'\''s'.
  for (char Character : Text) Quoted += Character == '\'' ? std::string("'\\''") : std::string(1, Character);
  return Quoted + "'";
}

inline std::string ReadText(const std::string &Path) {
  std::ifstream Stream(Path, std::ios::binary);
  std::stringstream Text;
  Text << Stream.rdbuf();
  return Text.str();
}

inline ToolRun RunTool(const std::string &Tool, const std::vector<std::string> &Arguments,
                       const std::string &Input = "") {
  ScratchFolder Scratch;
  std::string Command = ShellQuoted(Tool);
  for (const std::string &Argument : Arguments) Command += " " + ShellQuoted(Argument);
  Command += " <" + Scratch.Write("in", Input) + " >" + Scratch.File("out") + " 2>" + Scratch.File("err");
  int Status = std::system(Command.c_str());
  // The files are read while Scratch still exists; its destructor removes them on return. -1 means
  // the shell itself did not exit normally.
  return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, ReadText(Scratch.File("out")),
          ReadText(Scratch.File("err"))};
}
